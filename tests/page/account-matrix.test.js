// The fault matrix of cloud sync: devices of one user doing things at given times, days apart,
// with clocks off and spans offline or closed, against an in-process cloud; every row runs until
// all devices are back and agree, then compares each device and the cloud with what must remain.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cloud, DAY, Device, Sim, deleteTask, editTask, newTask } from './account-cloud.js';

const tag = (id, name = id) => ({ id, name, color: '#2e4d7a' });
const START = () => ({
  tasks: [newTask('t1', 'One', Date.parse('2026-03-01T09:00:00.000Z')), newTask('t2', 'Two', Date.parse('2026-03-01T09:00:00.000Z'))],
  tags: [tag('work', 'Work'), tag('home', 'Home')],
  notes: { folders: [{ id: 'f1', name: 'Ideas' }], pages: [] },
  ratings: { '2026-03-30': 3 },
  streak: { lastDate: '2026-03-30', count: 2 },
  cfg: { theme: 'kelt', dayStart: 6, sound: true },
});

/** What one step does on a device (the planner changes as the page's stores make them). */
const ACTIONS = {
  add: (d, id, title = id) => d.change((s, now) => s.tasks.push(newTask(id, title, now))),
  edit: (d, id, title) => d.change((s, now) => editTask(d.task(id), { title }, now)),
  drag: (d, id, startTime) => d.change(() => Object.assign(d.task(id), { startTime })),
  delete: (d, id) => d.change((s, now) => deleteTask(d.task(id), now)),
  'tag+': (d, id, name = id) => d.change((s) => s.tags.push(tag(id, name))),
  'tag~': (d, id, name) => d.change((s) => { s.tags = s.tags.map((t) => (t.id === id ? { ...t, name } : t)); }),
  'tag-': (d, id) => d.change((s) => { s.tags = s.tags.filter((t) => t.id !== id); }),
  'folder+': (d, id) => d.change((s) => s.notes.folders.push({ id, name: id })),
  'folder-': (d, id) => d.change((s) => { s.notes.folders = s.notes.folders.filter((f) => f.id !== id); }),
  cfg: (d, field, value) => d.change((s) => { s.cfg = { ...s.cfg, [field]: value }; }, { stampsLastModified: false }),
  rate: (d, date, n) => d.change((s) => { s.ratings = { ...s.ratings, [date]: n }; }, { stampsLastModified: false }),
  streak: (d, lastDate, count) => d.change((s) => { s.streak = { lastDate, count }; }, { stampsLastModified: false }),
  // The settings panel: opened with a copy of the settings, saved with every field of its form.
  settings: (d) => { d.settingsOpen = true; d.form = { ...d.state.cfg }; },
  'settings-save': (d, fields) => {
    d.settingsOpen = false;
    d.change((s) => { s.cfg = { ...s.cfg, ...d.form, ...fields }; }, { stampsLastModified: false });
  },
  'settings-cancel': (d) => { d.settingsOpen = false; },
  poll: (d) => d.poll(),
  offline: (d) => d.goOffline(),
  online: (d) => d.goOnline(),
  close: (d) => d.close(),
  reopen: (d) => d.reopen(),
};

/**
 * [row, devices (name → clock skew in days), steps, what every device and the cloud hold at the end]
 * A step is [device, action, …args], ['days', n] (time passes), or ['together', step, step, …]
 * (started at the same moment, before any answer arrives). Expectations: tasks as "id:title@start",
 * tags as "id:name", folder ids, and settings, ratings and streak where given.
 */
const MATRIX = [
  ['an offline device that edited a task loses nothing the other changed meanwhile', { A: 0, B: 0 }, [
    ['B', 'offline'],
    ['A', 'tag+', 'errand', 'Errand'], ['A', 'rate', '2026-04-01', 5], ['A', 'streak', '2026-04-01', 3], ['A', 'cfg', 'theme', 'dusk'], ['A', 'add', 'a1'],
    ['B', 'edit', 't1', 'One, from B'],
    ['days', 1],
    ['B', 'online'],
  ], { tasks: ['a1:a1@09:00', 't1:One, from B@09:00', 't2:Two@09:00'], tags: ['errand:Errand', 'home:Home', 'work:Work'],
    cfg: { theme: 'dusk' }, ratings: { '2026-03-30': 3, '2026-04-01': 5 }, streak: { lastDate: '2026-04-01', count: 3 } }],

  ['an upload that races another keeps both, tags, folders and settings included', { A: 0, B: 0 }, [
    ['together', ['A', 'add', 'a1'], ['B', 'add', 'b1'], ['A', 'tag+', 'x'], ['B', 'folder+', 'fb'], ['A', 'cfg', 'sound', false], ['B', 'cfg', 'dayStart', 8]],
  ], { tasks: ['a1:a1@09:00', 'b1:b1@09:00', 't1:One@09:00', 't2:Two@09:00'], tags: ['home:Home', 'work:Work', 'x:x'], folders: ['f1', 'fb'],
    cfg: { theme: 'kelt', dayStart: 8, sound: false } }],

  ['a device closed for 8 days while another deleted a task does not bring it back', { A: 0, B: 0 }, [
    ['B', 'close'],
    ['A', 'delete', 't1'],
    ['days', 8],
    ['A', 'edit', 't2', 'Two, a week later'],
    ['A', 'edit', 't2', 'Two, a week later'], // the cloud's clock (its last write) now says 8 days: the mark goes
    ['B', 'reopen'],
  ], { tasks: ['t2:Two, a week later@09:00'], cloudIds: ['t2'] }],

  ['a device offline for 9 days keeps its own deletion', { A: 0, B: 0 }, [
    ['B', 'offline'],
    ['B', 'delete', 't1'],
    ['days', 9],
    ['A', 'edit', 't2', 'Two'],
    ['B', 'online'],
  ], { tasks: ['t2:Two@09:00'], cloudMarks: ['t1'] }],

  ['a deletion from a clock 8 days slow holds against a device that was away', { A: 0, B: -8, C: 0 }, [
    ['C', 'offline'],
    ['B', 'delete', 't1'],
    ['A', 'edit', 't2', 'Two, after'],
    ['days', 1],
    ['C', 'online'],
  ], { tasks: ['t2:Two, after@09:00'], cloudMarks: ['t1'] }],

  ['settings arriving while the panel is open are not reverted by its next save', { A: 0, B: 0 }, [
    ['B', 'settings'],
    ['A', 'cfg', 'theme', 'dusk'],
    ['B', 'add', 'b1'],
    ['B', 'settings-save', { dayStart: 8 }],
  ], { tasks: ['b1:b1@09:00', 't1:One@09:00', 't2:Two@09:00'], cfg: { theme: 'dusk', dayStart: 8, sound: true } }],

  ['settings that waited for a cancelled panel arrive with the next poll', { A: 0, B: 0 }, [
    ['B', 'settings'],
    ['A', 'cfg', 'theme', 'dusk'],
    ['A', 'add', 'a1'],
    ['B', 'settings-cancel'],
    ['B', 'poll'],
  ], { cfg: { theme: 'dusk' } }],

  ['tags and folders created on two devices at once are all kept', { A: 0, B: 0 }, [
    ['together', ['A', 'tag+', 'ta', 'From A'], ['B', 'tag+', 'tb', 'From B'], ['A', 'folder+', 'fa'], ['B', 'folder+', 'fb']],
  ], { tags: ['home:Home', 'ta:From A', 'tb:From B', 'work:Work'], folders: ['f1', 'fa', 'fb'] }],

  ['a deleted folder does not come back from a device that still held it', { A: 0, B: 0 }, [
    ['B', 'offline'],
    ['A', 'folder-', 'f1'],
    ['B', 'add', 'b1'],
    ['B', 'online'],
  ], { folders: [], tasks: ['b1:b1@09:00', 't1:One@09:00', 't2:Two@09:00'] }],

  ['a tag deleted offline stays deleted when the device comes back newer, and the other’s new tag stays', { A: 0, B: 0 }, [
    ['B', 'offline'],
    ['B', 'tag-', 'home'],
    ['A', 'tag+', 'x', 'New on A'],
    ['B', 'add', 'b1'],
    ['days', 1],
    ['B', 'online'],
  ], { tags: ['work:Work', 'x:New on A'] }],

  ['edits made offline on both devices all arrive on both', { A: 0, B: 0 }, [
    ['A', 'offline'], ['B', 'offline'],
    ['A', 'add', 'a1'], ['A', 'edit', 't1', 'Edited on A'], ['B', 'add', 'b1'], ['B', 'edit', 't2', 'Edited on B'], ['B', 'drag', 't1', '11:00'],
    ['A', 'online'], ['B', 'online'],
  ], { tasks: ['a1:a1@09:00', 'b1:b1@09:00', 't1:Edited on A@09:00', 't2:Edited on B@09:00'] }],

  ['a block dragged offline keeps its time when nothing else touched it', { A: 0, B: 0 }, [
    ['A', 'offline'], ['A', 'drag', 't1', '11:00'], ['B', 'edit', 't2', 'Renamed on B'], ['A', 'online'],
  ], { tasks: ['t1:One@11:00', 't2:Renamed on B@09:00'] }],

  ['a delete after an edit made earlier offline: deleted', { A: 0, B: 0 }, [
    ['B', 'offline'], ['B', 'edit', 't1', 'Edited offline'], ['A', 'delete', 't1'], ['B', 'online'],
  ], { tasks: ['t2:Two@09:00'], cloudMarks: ['t1'] }],

  ['an edit made offline after a delete elsewhere: the later change stands', { A: 0, B: 0 }, [
    ['B', 'offline'], ['A', 'delete', 't1'], ['days', 1], ['B', 'edit', 't1', 'Edited later'], ['B', 'online'],
  ], { tasks: ['t1:Edited later@09:00', 't2:Two@09:00'] }],

  ['settings changed in different fields on two devices keep both', { A: 0, B: 0 }, [
    ['A', 'offline'], ['A', 'cfg', 'theme', 'dusk'], ['B', 'cfg', 'dayStart', 7], ['A', 'online'],
  ], { cfg: { theme: 'dusk', dayStart: 7, sound: true } }],

  ['one setting changed on both: the later change', { A: 0, B: 0 }, [
    ['A', 'offline'], ['A', 'cfg', 'theme', 'dusk'], ['days', 1], ['B', 'cfg', 'theme', 'sea'], ['A', 'online'],
  ], { cfg: { theme: 'sea' } }],
];

const live = (s) => s.tasks.filter((t) => !t._deleted).map((t) => `${t.id}:${t.title}@${t.startTime}`).sort();
const view = (s) => ({
  tasks: live(s),
  tags: s.tags.map((t) => `${t.id}:${t.name}`).sort(),
  folders: s.notes.folders.map((f) => f.id).sort(),
  cfg: s.cfg,
  ratings: s.ratings,
  streak: s.streak,
});

async function run(devices, steps) {
  const sim = new Sim();
  const cloud = new Cloud(sim);
  const dev = {};
  for (const [name, skewDays] of Object.entries(devices)) dev[name] = new Device(cloud, name, { skew: skewDays * DAY, latency: 20 + Object.keys(dev).length * 7 });
  // The first device holds the plan; the others sign in to it.
  dev.A.state = START();
  dev.A.lastModified = dev.A.now();
  for (const d of Object.values(dev)) {
    if (d !== dev.A) d.state = { ...d.state, tags: [tag('work', 'Work'), tag('home', 'Home')] };
    await Promise.all([d.firstSync(), sim.settle()]);
    await sim.settle();
  }
  const step = ([who, action, ...args]) => (who === 'days' ? void (sim.t += action * DAY) : ACTIONS[action](dev[who], ...args));
  for (const s of steps) {
    if (s[0] === 'together') s.slice(1).forEach(step);
    else step(s);
    await sim.settle();
  }
  for (const d of Object.values(dev)) {
    if (!d.open) d.reopen();
    else if (!d.online) d.goOnline();
    d.settingsOpen = false;
  }
  await sim.settle();
  return { dev, cloud };
}

for (const [row, devices, steps, want] of MATRIX) {
  test(`fault matrix: ${row}`, async () => {
    const { dev, cloud } = await run(devices, steps);
    const cloudDoc = cloud.read();
    const inCloud = view({ ...cloudDoc, notes: cloudDoc.notes });
    for (const [name, d] of Object.entries(dev)) {
      const got = view(d.state);
      assert.deepEqual(got.tasks, inCloud.tasks, `${name} agrees with the cloud on tasks`);
      assert.deepEqual([got.tags, got.folders, got.ratings, got.streak], [inCloud.tags, inCloud.folders, inCloud.ratings, inCloud.streak], `${name} agrees on the rest`);
      assert.deepEqual(got.cfg, inCloud.cfg, `${name} agrees on settings`);
      assert.equal(d.changes > d.uploaded, false, `${name} has nothing left to send`);
    }
    if (want.tasks) assert.deepEqual(inCloud.tasks, [...want.tasks].sort(), 'tasks');
    if (want.tags) assert.deepEqual(inCloud.tags, [...want.tags].sort(), 'tags');
    if (want.folders) assert.deepEqual(inCloud.folders, [...want.folders].sort(), 'folders');
    if (want.cfg) for (const [k, v] of Object.entries(want.cfg)) assert.equal(inCloud.cfg[k], v, `setting ${k}`);
    if (want.ratings) assert.deepEqual(inCloud.ratings, want.ratings, 'ratings');
    if (want.streak) assert.deepEqual(inCloud.streak, want.streak, 'streak');
    if (want.cloudIds) assert.deepEqual(cloudDoc.tasks.map((t) => t.id).sort(), want.cloudIds, 'the cloud let go of the old mark');
    if (want.cloudMarks) for (const id of want.cloudMarks) assert.equal(cloudDoc.tasks.find((t) => t.id === id)?._deleted, true, `the cloud keeps the mark of ${id}`);
  });
}

test('a transaction that loses its race runs again on the fresh version', async () => {
  const { cloud } = await run({ A: 0, B: 0 }, [['together', ['A', 'add', 'a1'], ['B', 'add', 'b1']]]);
  assert.ok(cloud.retries > 0, 'one of the two uploads was refused and ran again');
});
