// The page's side of the desktop shell: desktop class, deep links, tokens, start at login (one step).
import { expose } from '../core/global.js';
import * as desktop from './desktop.js';
import * as autostart from './autostart.js';

expose({ ...desktop, ...autostart });
