// The notes screen, an editor menu, the read view and the delete card in both appearances and both
// window sizes: nothing outside the window, the texts each must show visible (KELTO_SHOTS=folder
// saves them as notes-*.png).
import { test } from 'node:test';
import { useBrowser } from './harness.js';
import { notePage, openNotes, openPage } from './notes-fixture.js';
import { shootAll } from './tools-fixture.js';
import { TEXT_STYLES } from '../../www/notes/editor-format.js';

const b = useBrowser();

const PLAN = [
  '## Launch plan',
  'The **beta** goes out on *Friday*; see [[Release notes]] and `build 42`.',
  '> [!tip] Keep the first week quiet: no new features.',
  '- [x] Freeze the feature list',
  '- [ ] Write the announcement',
  '- [ ] Book the review',
  '> Ship small, ship often.',
  '---',
  '- Design review',
  '- Support rota',
  '{c:#4080d8}Blue words{/c} close the page.',
].join('\n');

const PAGES = [
  notePage('plan', { title: 'Launch plan', content: PLAN, folderId: 'work', pinned: true, color: '#4080d8', tags: ['tg-work', 'tg-urgent'] }, 9),
  notePage('rel', { title: 'Release notes', content: '<h2>2.9</h2><div>Faster week view and <b>notes</b>.</div>', folderId: 'work', tags: ['tg-work'] }, 8),
  notePage('shop', { title: 'Groceries', type: 'checklist', content: '- [x] Coffee\n- [ ] Oat milk\n- [ ] Lemons', color: '#48a860' }, 7),
  notePage('idea', { title: 'Ideas for the garden', content: 'Raised beds along the south fence, and a bench under the apple tree.', folderId: 'home' }, 6),
  notePage('books', { title: 'Books to read', content: '- The Overstory\n- Piranesi', folderId: 'home', color: '#c89030' }, 5),
  notePage('empty', { title: '' }, 4),
];
const FOLDERS = [{ id: 'work', name: 'Work', color: '#4080d8' }, { id: 'home', name: 'Home', color: '#e85c38' }];

test('the notes screen, an editor menu, the read view and the delete card in both appearances and sizes', async () => {
  const { page } = await openNotes(b, { pages: PAGES, folders: FOLDERS, open: 'plan' });
  const tick = () => page.clock.runFor(1000);
  await shootAll(page, 'notes-screen', async () => {
    await page.evaluate(() => renderNotes());
    await tick();
  }, { texts: ['Release notes', 'Groceries', 'Ideas for the garden', 'Work', 'Home', 'Write the announcement'] });
  await shootAll(page, 'notes-menu', async () => {
    await page.evaluate(() => renderNotes());
    await tick();
    await page.click('#note-content-input h2');
    await page.click('#note-style-btn');
    await tick();
  }, { texts: TEXT_STYLES.filter(Boolean).map((s) => s[2]) });
  await page.keyboard.press('Escape');
  await shootAll(page, 'notes-read', async () => {
    await page.evaluate(() => {
      S._noteViewRead = true;
      renderNotes();
    });
    await tick();
  }, { texts: ['Write the announcement', 'Ship small, ship often.', 'Blue words'] });
  await page.evaluate(() => {
    S._noteViewRead = false;
    renderNotes();
  });
  await openPage(page, 'shop');
  await shootAll(page, 'notes-delete', async () => {
    await page.evaluate(() => {
      closeModal('notes-confirm-overlay');
    });
    await tick();
    await page.click('#note-editor .ne-del');
    await tick();
  }, { texts: ['Delete Note', '"Groceries" will be permanently removed.', 'Delete'] });
});
