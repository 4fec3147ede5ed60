// Notion and Slack import register their names here (one step), with their in-memory state
// (`NOTION_TOKEN`, `SLACK_TOKEN`, `SLACK_TEAM`) as live names. The stored tokens are read now, so
// the start-up's Notion and Slack steps find them.
import { expose, exposeLive } from '../core/global.js';
import * as notion from './notion.js';
import * as slack from './slack.js';
import { loadWorkspaceTokens, WORKSPACE_GLOBALS, ws } from './workspace-state.js';

expose({
  notionSignIn: notion.notionSignIn,
  _handleNotionRedirect: notion._handleNotionRedirect,
  toggleNotionSetting: notion.toggleNotionSetting,
  openNotionPicker: notion.openNotionPicker,
  renderNotionPicker: notion.renderNotionPicker,
  toggleNotionSource: notion.toggleNotionSource,
  fetchNotionData: notion.fetchNotionData,
  updateNotionSettingsUI: notion.updateNotionSettingsUI,
  slackSignIn: slack.slackSignIn,
  _handleSlackRedirect: slack._handleSlackRedirect,
  toggleSlackSetting: slack.toggleSlackSetting,
  openSlackBrowser: slack.openSlackBrowser,
  loadSlackChannel: slack.loadSlackChannel,
  backToSlackChannels: slack.backToSlackChannels,
  slackMsgToTask: slack.slackMsgToTask,
  updateSlackSettingsUI: slack.updateSlackSettingsUI,
});
for (const [name, field] of Object.entries(WORKSPACE_GLOBALS)) {
  exposeLive(name, () => ws[field], (v) => { ws[field] = v; });
}

loadWorkspaceTokens();
