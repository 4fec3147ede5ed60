// Page entry: every subsystem exposes its names, then the page boots.
import './core/index.js';
