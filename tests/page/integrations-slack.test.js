// Slack rules on answers in the shape the Slack Web API sends: message text for display and as a task,
// which messages show, the channel list, user names, message times in several zones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  formatSlackText, isSlackAuthGone, senderName, shownMessages, slackChannelList, slackConsentUrl, slackMessageTask,
  slackPlainText, slackTime, slackTitle, slackUserName, unknownDmUsers, unknownSenders,
} from '../../www/integrations/slack-logic.js';
import { zoneRunner } from './zones.js';
import { apiSample } from '../fixtures/api/read.js';

const sample = (name) => apiSample('slack', name);
const inZones = zoneRunner(['Pacific/Honolulu', 'Pacific/Kiritimati', 'UTC']);
const NAMES = new Map([['U043H11ES4V', 'Ann Lee'], ['U2147483697', 'Tess'], ['UEVIL', '<b onclick="x()">Eve</b> & *co*']]);

test('message text for display: mentions, channels, links and entities read first, then escaped, then bold, italic and struck runs at word edges', () => {
  const event = sample('eventMessageWithMentionsAndLink').event.text;
  const go = sample('messagesBySubtype');
  const cases = [
    ['a message event with a channel, a mention and a bare link', event, '#general :tada: @Ann Lee https://example.org ship it today'],
    ['a mention with a label, cached; a labelled link', go.uploadedFile.text, '@Tess uploaded a file: notes.txt and commented: see the notes'],
    ['a mention with a label, not cached', '<@U999|sam> hi', '@sam hi'],
    ['a mention without label or name', '<@U999> hi', '@U999 hi'],
    ['the old user form', go.channelArchiveMessage.text, '@rui archived the channel'],
    ['here, channel and everyone', '<!here> <!channel|channel> <!everyone>', '@here @channel @everyone'],
    ['a user group with its label', '<!subteam^S123|@devs> look', '@devs look'],
    ['a date with its fallback', '<!date^1392734382^{date_num}|Feb 18, 2014>', 'Feb 18, 2014'],
    ['a channel without its name', '<#C123> x', '#C123 x'],
    ['entities decoded once', 'a &amp;lt; b &amp; c &lt;d&gt;', 'a &lt; b & c <d>'],
    ['a name with markup stays plain text', '<@UEVIL>', '@<b onclick="x()">Eve</b> & *co*'],
    ['a labelled link of any scheme gives only its label', '<javascript:alert(1)|click me>', 'click me'],
    ['a bare link stays its address as text', '<mailto:a@b.example>', 'mailto:a@b.example'],
    ['text that is no Slack form stays as it is', '<not a link> <@lower>', '<not a link> <@lower>'],
  ];
  for (const [what, text, plain] of cases) assert.equal(slackPlainText(text, NAMES), plain, what);

  const shown = [
    ['bold, italic and struck', '*bold* _it_ ~gone~ (*x*)', '<strong>bold</strong> <em>it</em> <s>gone</s> (<strong>x</strong>)'],
    ['runs do not cross lines', '*no\nbold*', '*no\nbold*'],
    ['a delimiter inside a word neither opens nor closes', '*a*b* snake_case_name https://x.example/a_b_c 2*3*4', '*a*b* snake_case_name https://x.example/a_b_c 2*3*4'],
    ['no blank just inside', '* not bold * _ not it _', '* not bold * _ not it _'],
    ['runs nest', '*_both_*', '<strong><em>both</em></strong>'],
    ['Slack sends tags as entities: shown as text', '&lt;script&gt;alert(1)&lt;/script&gt;', '&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['raw tags are escaped too', '<img src=x onerror=alert(1)><script>alert(2)</script>', '&lt;img src=x onerror=alert(1)&gt;&lt;script&gt;alert(2)&lt;/script&gt;'],
    ['quote-breaking text', `"'><svg onload=x>`, '&quot;&#39;&gt;&lt;svg onload=x&gt;'],
    ['a hostile cached name', '<@UEVIL>', '@&lt;b onclick=&quot;x()&quot;&gt;Eve&lt;/b&gt; &amp; <strong>co</strong>'],
    ['a hostile link label', '<https://ok.example|<b>x</b>>', '&lt;https://ok.example|&lt;b&gt;x&lt;/b&gt;&gt;'],
    ['an escaped hostile link label', '<https://ok.example|&lt;img src=x onerror=alert(1)&gt;>', '&lt;img src=x onerror=alert(1)&gt;'],
  ];
  for (const [what, text, html] of shown) assert.equal(formatSlackText(text, NAMES), html, what);
});

test('only plain messages with text show; senders not cached are looked up once each, at most 15', () => {
  const go = sample('messagesBySubtype');
  const kept = Object.entries(go).filter(([, m]) => shownMessages([m]).length).map(([k]) => k);
  assert.deepEqual(kept, ['simpleMessage', 'editedMessage', 'channelRepliesParentMessage', 'channelRepliesChildMessage']);
  const history = sample('historyTwoMessages').messages;
  assert.equal(shownMessages(history).length, 2);
  assert.deepEqual(shownMessages([{ type: 'message', text: '' }, { type: 'message' }, null, { type: 'other', text: 'x' }]), []);

  const msgs = [...history, history[0], { user: 'U043H11ES4V' }, ...Array.from({ length: 20 }, (_, i) => ({ user: `U${i}` }))];
  const unknown = unknownSenders(msgs, NAMES);
  assert.deepEqual(unknown.slice(0, 3), ['U012AB3CDE', 'U061F7AUR', 'U0']);
  assert.equal(unknown.length, 15);
  assert.deepEqual([senderName({ user: 'U043H11ES4V' }, NAMES), senderName({ user: 'U5' }, NAMES), senderName({ bot_id: 'B1' }, NAMES)],
    ['Ann Lee', 'U5', 'Unknown']);

  const users = [
    ['userWithRealName', 'Rosa Diaz'],
    ['userWithProfileNameOnly', 'Build Bot'],
  ];
  for (const [file, name] of users) assert.equal(slackUserName(sample(file).user, 'Uid'), name, file);
  assert.equal(slackUserName({ name: 'sam' }, 'U1'), 'sam');
  assert.equal(slackUserName({ real_name: ' ' }, 'U1'), 'U1');
  const errors = [
    ['errorInvalidAuth', true],
    ['errorNotAuthed', false],
    ['errorChannelNotFound', false],
    ['errorUserNotFound', false],
  ];
  for (const [file, gone] of errors) assert.equal(isSlackAuthGone(sample(file).error), gone, file);
  assert.equal(isSlackAuthGone('token_revoked'), true);
});

test('a message becomes a task titled by its first 80 characters, mentions dropped, with the channel, sender and text as notes', () => {
  const long = 'x'.repeat(100);
  const titles = [
    ['100 characters: 80 and an ellipsis', long, 'x'.repeat(80) + '…'],
    ['exactly 80 characters', 'y'.repeat(80), 'y'.repeat(80)],
    ['only a mention: empty', '<@U043H11ES4V>', ''],
    ['a mention with a label is dropped too', '<@U2147483697|tester> ships it', 'ships it'],
    ['a channel mention keeps its name', 'see <#C043YJGBY49|general> now', 'see #general now'],
    ['links and broadcasts are removed', '<!here> read <https://x.example|this> ok', 'read  ok'],
    ['entities decoded, not escaped', 'R&amp;D &lt;b&gt; &gt; 3', 'R&D <b> > 3'],
    ['the cut counts code points: no emoji is split', 'a'.repeat(79) + '😀😀', 'a'.repeat(79) + '😀…'],
    ['a mention cut in half stays as text', 'z'.repeat(75) + '<@U043H11ES4V> done', 'z'.repeat(75) + '<@U04…'],
    ['a message event', sample('eventMessageWithMentionsAndLink').event.text,
      '#general :tada:   ship it today'],
  ];
  for (const [what, text, title] of titles) assert.equal(slackTitle(text), title, what);

  const task = slackMessageTask({ text: 'Ship *it* &amp; tell <@U043H11ES4V>', channelName: 'general', senderName: 'Tess', names: NAMES }, '2024-03-11');
  assert.deepEqual(task, {
    id: '', title: 'Ship *it* & tell', date: '2024-03-11', startTime: null, duration: 25, completed: false, tags: [],
    notes: 'From Slack #general — Tess:\n\nShip *it* & tell @Ann Lee',
  });
});

test('channels sorted by name with a lock for private ones, then direct messages in their order with their names', () => {
  const names = (list) => list.map((c) => c.mark + c.name);
  const cases = [
    ['listTwoChannels', ['# general', '# random'], []],
    ['listTwoChannelsOtherIds', null, []],
    ['listGroupDm', [], ['💬Group messaging with: @mara @kelto-bot @lee']],
    ['usersConversationsChannelsAndIms', ['# general', '# new-channel-2'], ['💬U043H11ES4V', '💬USLACKBOT']],
  ];
  for (const [file, channels, direct] of cases) {
    const list = slackChannelList(sample(file).channels, new Map());
    if (channels) assert.deepEqual(names(list.channels), channels, file);
    else assert.deepEqual(names(list.channels), [...names(list.channels)].sort((a, b) => a.slice(2).localeCompare(b.slice(2))), file);
    assert.deepEqual(names(list.direct), direct, file);
  }
  const objects = Object.values(sample('conversationObjects'));
  const list = slackChannelList([{ id: 'C0', name: 'Zeta', is_private: true }, ...objects, { id: 'G9', is_mpim: true }, { id: 'D9', is_im: true },
    { id: 'C1', name: 'Éclair' }, { id: 'C2', name: 'apple' }], NAMES);
  assert.deepEqual(names(list.channels), ['# apple', '# Éclair', '# fun', '# fun', '🔒 secretplans', '🔒 Zeta'], 'locale-aware order');
  assert.deepEqual(names(list.direct), ['💬U024BE7LH', '💬Group DM', '💬DM']);
  assert.deepEqual(unknownDmUsers(list.direct, NAMES), ['U024BE7LH']);
  const named = slackChannelList(objects, new Map([['U024BE7LH', 'Bob']]));
  assert.deepEqual(names(named.direct), ['💬Bob']);
  assert.deepEqual(unknownDmUsers(named.direct, new Map([['U024BE7LH', 'Bob']])), []);
  const many = Array.from({ length: 30 }, (_, i) => ({ id: `D${i}`, is_im: true, user: `U${i}` }));
  assert.equal(unknownDmUsers(slackChannelList(many).direct, new Map()).length, 20);
});

test('message times show month, day, hour and minutes in the user\'s zone; the consent asks for the nine user scopes', () => {
  inZones((tz) => {
    const expected = {
      'Pacific/Honolulu': 'Nov 30 1:52 PM',
      'Pacific/Kiritimati': 'Dec 1 1:52 PM',
      UTC: 'Nov 30 11:52 PM',
    }[tz];
    assert.equal(slackTime('1512085950.000216', 'en-US').replace(/\u202f/g, ' '), expected, tz);
    assert.equal(slackTime('soon', 'en-US'), '', tz);
  });
  assert.equal(slackConsentUrl({ apiBase: 'https://slack.com', clientId: '123.456', redirectUri: 'https://k.test/auth/callback.html', state: 's1' }),
    'https://slack.com/oauth/v2/authorize?client_id=123.456'
    + '&user_scope=channels%3Aread%2Cchannels%3Ahistory%2Cgroups%3Aread%2Cgroups%3Ahistory%2Cim%3Aread%2Cim%3Ahistory%2Cmpim%3Aread%2Cmpim%3Ahistory%2Cusers%3Aread'
    + '&redirect_uri=https%3A%2F%2Fk.test%2Fauth%2Fcallback.html&state=s1');
});
