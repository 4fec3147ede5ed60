// Focus and scheduling: puts this subsystem's names on the global object (one step).
import { expose, exposeLive } from '../core/global.js';
import { playSound, beep } from './sound.js';
import { AMBIENT_KINDS, _initAmbient, setAmbient, startAmbient, stopAmbient } from './ambient.js';
import { launchConfetti, getConfettiColors, _checkBurst } from './confetti.js';
import { MODES } from './timer-logic.js';
import * as timer from './timer.js';
import * as pomoUi from './pomo-ui.js';
import * as focusMode from './focus-mode.js';
import * as notify from './notify.js';
import * as reminders from './reminders.js';
import { checkReschedulePrompt, reschedTask, reschedAll, checkReschedEmpty, closeReschedule, showTaskResolution, resolveTask } from './resched.js';
import { triggerSmartSchedule, smartScheduleDay, _isWorkDay, _checkHardDayWarning } from './schedule.js';
import { checkFocusForecast, showFocusForecast, closeForecast } from './forecast.js';

expose({ playSound, beep, AMBIENT_KINDS, _initAmbient, setAmbient, startAmbient, stopAmbient, launchConfetti, getConfettiColors, _checkBurst,
  MODES, ...timer, ...pomoUi, ...focusMode, ...notify, ...reminders,
  checkReschedulePrompt, reschedTask, reschedAll, checkReschedEmpty, closeReschedule, showTaskResolution, resolveTask,
  triggerSmartSchedule, smartScheduleDay, _isWorkDay, _checkHardDayWarning, checkFocusForecast, showFocusForecast, closeForecast });
// The focused task, read by the queue's "In Focus" mark.
exposeLive('_focusTask', focusMode.getFocusTask, () => {});
