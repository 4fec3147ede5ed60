// Planner core: puts this subsystem's names on the global object (one step).
import { expose } from './global.js';
import * as text from './text.js';
import * as time from './time.js';

expose({ ...text, ...time });
