// Settings: the panel, themes, fonts, grain and key bindings (one step).
import { expose } from '../core/global.js';
import * as themes from './themes.js';
import * as fonts from './fonts.js';
import * as grain from './grain.js';
import * as keys from './keys.js';
import * as settingsLogic from './settings-logic.js';
import * as settingsView from './settings-view.js';
import * as settingsPanel from './settings-panel.js';
import * as plannerData from './planner-data.js';

expose({ ...themes, ...fonts, ...grain, ...keys, ...settingsLogic, ...settingsView, ...settingsPanel, ...plannerData });
