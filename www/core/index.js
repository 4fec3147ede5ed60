// Planner core: puts this subsystem's names on the global object (one step).
import { expose, exposeLive, call, has, safeCall } from './global.js';
import * as text from './text.js';
import * as time from './time.js';
import * as state from './state.js';
import * as cfg from './cfg.js';
import * as undo from './undo.js';
import * as colour from './colour.js';
import * as timeline from './timeline.js';
import * as syncFlags from './sync-flags.js';
import { testHandle } from './test-handle.js';

expose({ call, has, safeCall, ...text, ...time, ...state, ...cfg, ...undo, ...colour, ZOOM_LEVELS: timeline.ZOOM_LEVELS, setApplyingRemote: syncFlags.setApplyingRemote });
Object.defineProperty(globalThis, '__keltoTest', { value: testHandle, enumerable: false });
// Live scalars: the global name reads and writes the module's variable.
exposeLive('H_START', timeline.getHStart, timeline.setHStart);
exposeLive('H_END', timeline.getHEnd, timeline.setHEnd);
exposeLive('H_PX', timeline.getHPx, timeline.setHPx);
exposeLive('_applyingRemote', syncFlags.isApplyingRemote, syncFlags.setApplyingRemote);
exposeLive('ZOOM_PX_PER_HOUR', timeline.getHPx, timeline.setHPx);
