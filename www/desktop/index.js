// The page's side of the desktop shell: desktop class, deep links, tokens (one step).
import { expose } from '../core/global.js';
import * as desktop from './desktop.js';

expose({ ...desktop });
