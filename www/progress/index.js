// Progress and motivation: puts this subsystem's names on the global object (one step).
import { expose } from '../core/global.js';
import { PERSONALITIES, PERS_CONTEXTS } from './personalities.js';
import * as pers from './personality-view.js';
import * as durationHistory from './duration-history.js';

expose({ PERSONALITIES, PERS_CONTEXTS, ...pers, ...durationHistory });
