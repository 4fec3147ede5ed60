// Planning views and tasks: puts this subsystem's names on the global object (one step).
import { expose } from '../core/global.js';
import * as recurrence from './recurrence.js';
import * as recurPopup from './recur-popup.js';
import * as dayView from './day-api.js';
import * as editor from './editor-api.js';
import * as weekMonth from './week-api.js';
import * as dragApi from './drag-api.js';
import * as tools from './tools-api.js';
import { _exposeDragState } from './drag.js';

expose({ ...recurrence, ...recurPopup, ...dayView, ...editor, ...weekMonth, ...dragApi, ...tools });
_exposeDragState();
