// Planner core: puts this subsystem's names on the global object (one step).
import { expose, exposeLive, call, has } from './global.js';
import * as text from './text.js';
import * as time from './time.js';
import * as state from './state.js';
import * as cfg from './cfg.js';
import * as undo from './undo.js';
import * as colour from './colour.js';
import * as timeline from './timeline.js';
import * as syncFlags from './sync-flags.js';
import * as themes from './themes.js';
import * as fonts from './fonts.js';
import * as grain from './grain.js';
import * as keys from './keys.js';
import * as kbnav from './kbnav.js';
import * as settingsLogic from './settings-logic.js';
import * as settingsPanel from './settings-panel.js';
import * as help from './help.js';
import * as toastMod from './toast.js';
import * as modal from './modal.js';
import * as controls from './controls.js';
import * as renderMod from './render.js';
import * as nav from './nav.js';
import * as mode from './mode.js';
import * as boot from './boot.js';
import * as desktop from './desktop.js';

expose({ call, has, ...desktop, ...toastMod, ...modal, ...controls, ...renderMod, ...nav, ...mode, ...boot, ...themes, ...fonts, ...grain, ...keys, ...kbnav, ...settingsLogic, ...settingsPanel, ...help, ...text, ...time, ...state, ...cfg, ...undo, ...colour, ZOOM_LEVELS: timeline.ZOOM_LEVELS, setApplyingRemote: syncFlags.setApplyingRemote });
// Live scalars: the global name reads and writes the module's variable.
exposeLive('H_START', timeline.getHStart, timeline.setHStart);
exposeLive('H_END', timeline.getHEnd, timeline.setHEnd);
exposeLive('H_PX', timeline.getHPx, timeline.setHPx);
exposeLive('_applyingRemote', syncFlags.isApplyingRemote, syncFlags.setApplyingRemote);
exposeLive('ZOOM_PX_PER_HOUR', timeline.getHPx, timeline.setHPx);
exposeLive('_plannerDirty', () => mode._plannerDirty, mode._setPlannerDirty);
