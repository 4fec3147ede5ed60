// Personality messages: pool sizes, fallbacks, voices.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PERSONALITIES, PERS_CONTEXTS, CONTEXTS, persContextMsg, persGeneralMsg, persIdOf, persName, pickFrom,
} from '../../www/progress/personalities.js';

const IDS = Object.keys(PERSONALITIES);
/** Each pool is at least this long, so a draw rarely repeats; adding a line never breaks a test. */
const MIN_GENERAL = 70;
const MIN_PER_CONTEXT = 20;
const text = (m) => (typeof m === 'string' ? m : `${m.title}\n${m.body}`);
/** A random source that always returns `v` (0 → first entry, 0.999 → last). */
const fixed = (v) => () => v;

test('the five known personalities are there, each under its own id with a name and a description of its own', () => {
  for (const id of ['pip', 'khaos', 'atlas', 'aura', 'blair']) assert.ok(IDS.includes(id), id);
  for (const id of IDS) {
    const p = PERSONALITIES[id];
    assert.equal(p.id, id);
    assert.equal(persName(id), p.name);
    for (const f of ['name', 'desc']) assert.ok(typeof p[f] === 'string' && p[f].trim() === p[f] && p[f] !== '', `${id}.${f}`);
  }
  for (const f of ['name', 'desc']) assert.equal(new Set(IDS.map((id) => PERSONALITIES[id][f])).size, IDS.length, `no two share a ${f}`);
});

test('every personality has a long pool of general messages and one for every context', () => {
  for (const id of IDS) {
    assert.ok(PERSONALITIES[id].msgs.length >= MIN_GENERAL, `${id}: ${PERSONALITIES[id].msgs.length} general messages`);
    for (const c of CONTEXTS) {
      assert.ok(PERS_CONTEXTS[c][id].length >= MIN_PER_CONTEXT, `${c}.${id}: ${PERS_CONTEXTS[c][id].length}`);
    }
  }
  assert.deepEqual(Object.keys(PERS_CONTEXTS), CONTEXTS);
  for (const c of ['allDone', 'sessionDone', 'autoSchedule', 'reschedule', 'overreschedule', 'morning']) assert.ok(CONTEXTS.includes(c), c);
});

test('every message is one non-empty line without placeholders, and morning entries have a title and a body', () => {
  const all = IDS.flatMap((id) => [...PERSONALITIES[id].msgs, ...CONTEXTS.flatMap((c) => PERS_CONTEXTS[c][id])]);
  for (const m of all) {
    const parts = typeof m === 'string' ? [m] : [m.title, m.body];
    for (const p of parts) {
      assert.equal(typeof p, 'string');
      assert.ok(p.trim().length > 0 && p === p.trim(), `blank or padded: ${JSON.stringify(m)}`);
      assert.doesNotMatch(p, /[\n\r{}<>]|\$\{|%s|TODO|lorem/i, `looks unfinished: ${p}`);
    }
  }
  for (const id of IDS) {
    for (const m of PERS_CONTEXTS.morning[id]) assert.deepEqual(Object.keys(m).sort(), ['body', 'title']);
    for (const c of CONTEXTS.filter((x) => x !== 'morning')) {
      for (const m of PERS_CONTEXTS[c][id]) assert.equal(typeof m, 'string', `${c}.${id}`);
    }
  }
});

test('no pool repeats a message, and no message is shared by two pools', () => {
  const seen = new Map();
  for (const id of IDS) {
    const pools = [['general', PERSONALITIES[id].msgs], ...CONTEXTS.map((c) => [c, PERS_CONTEXTS[c][id]])];
    for (const [name, pool] of pools) {
      const texts = pool.map(text);
      assert.equal(new Set(texts).size, texts.length, `duplicate inside ${id}.${name}`);
      for (const t of texts) {
        assert.ok(!seen.has(t), `"${t}" is in ${seen.get(t)} and ${id}.${name}`);
        seen.set(t, `${id}.${name}`);
      }
    }
  }
});

test('KHAOS speaks only in capitals', () => {
  const all = [...PERSONALITIES.khaos.msgs, ...CONTEXTS.flatMap((c) => PERS_CONTEXTS[c].khaos)].map(text);
  for (const t of all) assert.equal(t, t.toUpperCase(), t);
});

test('the examples every personality is known by are in its pools', () => {
  const has = (pool, t) => assert.ok(pool.map(text).includes(t), t);
  has(PERSONALITIES.pip.msgs, "Beep boop. That's robot for 'do your work'.");
  has(PERS_CONTEXTS.allDone.pip, "ALL DONE! I'm going to cry. Happy tears. Robot tears.");
  has(PERS_CONTEXTS.morning.pip, 'Rise and grind… gently\nPick one task, give it 25 minutes, and see what happens.');
  has(PERS_CONTEXTS.autoSchedule.khaos, 'TASKS ARRANGED IN KILL ORDER. EXECUTE.');
  has(PERS_CONTEXTS.overreschedule.khaos, 'ENOUGH. THIS TASK EITHER DIES TODAY OR LIVES FOREVER IN SOMEDAY.');
  has(PERS_CONTEXTS.sessionDone.atlas, 'Session complete. Good rep. Take your recovery.');
  has(PERS_CONTEXTS.reschedule.aura, "Some tasks carried over, and that's perfectly okay.");
  has(PERS_CONTEXTS.allDone.blair, 'Wait... you did ALL of them? I need to sit down.');
  has(PERS_CONTEXTS.overreschedule.blair, 'Three reschedules. This is becoming a sitcom.');
});

test('a message for a context comes from the chosen personality, drawn by the random source', () => {
  assert.equal(persContextMsg('sessionDone', 'atlas', fixed(0)), PERS_CONTEXTS.sessionDone.atlas[0]);
  assert.equal(persContextMsg('sessionDone', 'atlas', fixed(0.999)), PERS_CONTEXTS.sessionDone.atlas.at(-1));
  const aura = PERS_CONTEXTS.morning.aura;
  assert.deepEqual(persContextMsg('morning', 'aura', fixed(0.5)), aura[Math.floor(aura.length / 2)]);
});

test('fallbacks: unknown personality speaks as Pip, unknown context gives empty text', () => {
  const cases = [
    ['unknown id, known context', () => persContextMsg('allDone', 'hal9000', fixed(0)), PERS_CONTEXTS.allDone.pip[0]],
    ['missing id', () => persContextMsg('reschedule', undefined, fixed(0)), PERS_CONTEXTS.reschedule.pip[0]],
    ['inherited property name as id', () => persContextMsg('allDone', 'toString', fixed(0)), PERS_CONTEXTS.allDone.pip[0]],
    ['unknown context', () => persContextMsg('lunchBreak', 'khaos'), ''],
    ['inherited property name as context', () => persContextMsg('constructor', 'pip'), ''],
    ['general message of an unknown id', () => persGeneralMsg('nobody', fixed(0)), PERSONALITIES.pip.msgs[0]],
    ['name of an unknown id', () => persName('nobody'), 'Pip'],
    ['name of a known id', () => persName('khaos'), 'KHAOS'],
    ['id of an unknown id', () => persIdOf(42), 'pip'],
  ];
  for (const [what, run, want] of cases) assert.deepEqual(run(), want, what);
});

test('draws are independent: the same message may come twice in a row', () => {
  const r = fixed(0.3);
  assert.equal(persContextMsg('sessionDone', 'pip', r), persContextMsg('sessionDone', 'pip', r));
  assert.equal(pickFrom([], r), undefined);
});
