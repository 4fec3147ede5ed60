import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_KEYS, mergeKeys, keyDisplay, _isTyping } from '../../www/settings/keys.js';
import { _kbStep } from '../../www/frame/kbnav.js';

test('every binding has a key, the key cap of that key and a label; no two share a key or a label', () => {
  const bindings = Object.values(DEFAULT_KEYS);
  assert.ok(bindings.length > 0);
  for (const [id, b] of Object.entries(DEFAULT_KEYS)) {
    assert.equal(typeof b.key, 'string', id);
    assert.ok(b.key.length > 0, id);
    assert.equal(b.display, keyDisplay(b.key), `${id}: the cap shows its own key`);
    assert.ok(typeof b.label === 'string' && b.label.trim() === b.label && b.label !== '', id);
    assert.ok(Object.isFrozen(b), `${id} cannot be changed by a caller`);
  }
  for (const field of ['key', 'label']) {
    const all = bindings.map((b) => b[field]);
    assert.equal(new Set(all).size, all.length, `no two bindings share a ${field}`);
  }
  assert.ok(Object.isFrozen(DEFAULT_KEYS));
});

test('stored bindings replace key and display only when they carry a key', () => {
  const cases = [
    ['nothing stored', null, {}],
    ['a readable binding', { newTask: { key: 'q', display: 'Q' } }, { newTask: ['q', 'Q'] }],
    ['a binding without display gets one', { goToday: { key: 'ArrowUp' } }, { goToday: ['ArrowUp', 'ArrowUp'] }],
    ['an empty key is ignored', { newTask: { key: '', display: 'X' } }, {}],
    ['a non-text key is ignored', { newTask: { key: 7, display: '7' } }, {}],
    ['unknown ids are ignored', { launchRocket: { key: 'r', display: 'R' } }, {}],
    ['a stored label never replaces the table', { newTask: { key: 'q', display: 'Q', label: 'Hack' } }, { newTask: ['q', 'Q'] }],
    ['an array is not a binding document', [{ key: 'q' }], {}],
    ['text is not a binding document', 'garbage', {}],
  ];
  for (const [name, stored, changed] of cases) {
    const got = mergeKeys(stored);
    for (const [id, def] of Object.entries(DEFAULT_KEYS)) {
      const [key, display] = changed[id] || [def.key, def.display];
      assert.deepEqual(got[id], { key, display, label: def.label }, `${name}: ${id}`);
    }
    assert.deepEqual(Object.keys(got), Object.keys(DEFAULT_KEYS), name);
  }
});

test('key caps show Space, upper-case single characters and key names', () => {
  const cases = [[' ', 'Space'], ['q', 'Q'], ['Q', 'Q'], ['?', '?'], ['ArrowUp', 'ArrowUp'], ['Enter', 'Enter'], ['é', 'É']];
  for (const [key, want] of cases) assert.equal(keyDisplay(key), want, key);
});

test('text fields, menus and editable areas count as typing; buttons, switches and sliders do not', () => {
  const el = (tagName, extra = {}) => ({ nodeType: 1, tagName, isContentEditable: false, ...extra });
  const cases = [
    [el('INPUT', { type: 'text' }), true],
    [el('INPUT', { type: 'search' }), true],
    [el('INPUT', { type: 'time' }), true],
    [el('TEXTAREA'), true],
    [el('SELECT'), true],
    [el('DIV', { isContentEditable: true }), true],
    [el('INPUT', { type: 'checkbox' }), false],
    [el('INPUT', { type: 'range' }), false],
    [el('BUTTON'), false],
    [el('BODY'), false],
    [null, false],
  ];
  for (const [target, want] of cases) assert.equal(_isTyping(target), want, target && `${target.tagName} ${target.type || ''}`);
});

test('J and K walk the blocks, start at an end when none has the ring, and stop at the ends', () => {
  const cases = [
    ['J from none', -1, 4, 1, 0],
    ['K from none', -1, 4, -1, 3],
    ['J forward', 1, 4, 1, 2],
    ['J at the last', 3, 4, 1, 3],
    ['K at the first', 0, 4, -1, 0],
    ['no blocks', -1, 0, 1, -1],
  ];
  for (const [name, cur, n, dir, want] of cases) assert.equal(_kbStep(cur, n, dir), want, name);
});
