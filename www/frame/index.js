// The frame: boot, render, navigation, modes, controls, dialogs, toasts, help and the first-run
// introduction (one step).
import { expose, exposeLive } from '../core/global.js';
import * as toastMod from './toast.js';
import * as modal from './modal.js';
import * as controls from './controls.js';
import * as renderMod from './render.js';
import * as nav from './nav.js';
import * as mode from './mode.js';
import * as boot from './boot.js';
import * as kbnav from './kbnav.js';
import * as help from './help.js';
import * as onboarding from './onboarding.js';
import { checkDayRollover } from './rollover.js';

expose({ ...toastMod, ...modal, ...controls, ...renderMod, ...nav, ...mode, ...boot, ...kbnav, ...help, ...onboarding, checkDayRollover });
exposeLive('_plannerDirty', () => mode._plannerDirty, mode._setPlannerDirty);
