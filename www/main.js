// Page entry: every subsystem exposes its names, then the page boots.
import './core/index.js';
import './desktop/index.js';
import './frame/index.js';
import './settings/index.js';
import './planner/index.js';
import './focus/index.js';
import './progress/index.js';
import './notes/index.js';
import './account/index.js';
import './integrations/index.js';

// Start-up runs once every subsystem above has put its names on the page.
import { boot } from './frame/boot.js';
boot();
