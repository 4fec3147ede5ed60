// Integrations: calendars (Google, Apple) and workspaces (Notion, Slack) put their names on the
// global object.
import './calendar-index.js';
import './workspace-index.js';
