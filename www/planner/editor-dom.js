// The task editor's markup: built once, on first use, and kept in the document afterwards.
// Only static text lives here; every user value is written later through value or textContent.

export const OVERLAY_ID = 'task-overlay';

const RECUR = [['none', 'None'], ['daily', 'Daily'], ['weekly', 'Weekly'], ['monthly', 'Monthly']];
const DIFF = [['none', 'None'], ['easy', 'Easy'], ['medium', 'Medium'], ['hard', 'Hard'], ['dreaded', 'Dreaded']];
const WDS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];
const WD_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

const seg = (name, opts, handler) => opts
  .map(([v, label], i) => `<button type="button" class="tm-seg-btn${i === 0 ? ' active' : ''}" data-${name}="${v}" role="radio" aria-checked="${i === 0}" onclick="${handler}('${v}', this)">${label}</button>`)
  .join('');

const TEMPLATE = `
<div class="modal task-modal" role="dialog" aria-modal="true" aria-labelledby="task-modal-title">
  <div class="tm-glow" aria-hidden="true"></div>
  <div class="tm-head tm-enter">
    <h2 class="tm-title serif" id="task-modal-title">New Task</h2>
  </div>
  <div class="tm-body">
    <div class="tm-row tm-enter">
      <input type="text" id="task-title" class="tm-input tm-title-input" placeholder="What needs doing?" autocomplete="off" aria-label="Title" maxlength="500">
    </div>
    <div class="tm-row tm-enter">
      <textarea id="task-desc" class="tm-input tm-desc" rows="2" placeholder="Notes" aria-label="Notes"></textarea>
    </div>
    <div class="tm-row tm-grid tm-enter">
      <label class="tm-field">
        <span class="tm-label">Date</span>
        <input type="date" id="task-date" class="tm-input" aria-label="Date">
      </label>
      <div class="tm-field">
        <span class="tm-label" id="task-time-label">Start</span>
        <button type="button" id="task-time-btn" class="tm-input tm-pick-btn" aria-labelledby="task-time-label task-time-btn" onclick="openTimeDial()">No time</button>
        <input type="hidden" id="task-time">
      </div>
      <div class="tm-field">
        <span class="tm-label" id="task-dur-label">Duration</span>
        <button type="button" id="task-dur-btn" class="tm-input tm-pick-btn" aria-labelledby="task-dur-label task-dur-btn" onclick="openDurWheel()">30 min</button>
        <input type="hidden" id="task-duration" value="30">
      </div>
      <div class="tm-dur-hint" id="task-dur-hint" hidden></div>
    </div>
    <div class="tm-row tm-enter">
      <span class="tm-label">Tags</span>
      <div class="tm-chips-line">
        <div class="tm-chips" id="task-tag-chips" role="group" aria-label="Tags"></div>
        <button type="button" class="tm-chip-add" title="Manage tags" aria-label="Manage tags" onclick="call('openTagModal', this)">+</button>
      </div>
    </div>
    <div class="tm-row tm-enter">
      <span class="tm-label">Repeat</span>
      <div class="tm-seg" id="task-recur-seg" role="radiogroup" aria-label="Repeat">${seg('recur', RECUR, 'setRecur')}</div>
      <div class="tm-wds" id="task-wds" role="group" aria-label="Weekdays" hidden>
        ${WDS.map((d, i) => `<button type="button" class="tm-wd" data-wd="${i}" aria-pressed="false" aria-label="${WD_NAMES[i]}" title="${WD_NAMES[i]}" onclick="toggleWd(this)">${d}</button>`).join('')}
      </div>
    </div>
    <div class="tm-row tm-enter">
      <span class="tm-label">Difficulty</span>
      <div class="tm-seg" id="task-diff-seg" role="radiogroup" aria-label="Difficulty">${seg('diff', DIFF, 'setDifficulty')}</div>
    </div>
    <div class="tm-row tm-enter">
      <span class="tm-label">Subtasks</span>
      <ul class="tm-subtasks" id="task-subtasks"></ul>
      <div class="tm-subtask-add">
        <input type="text" id="subtask-input" class="tm-input" placeholder="Add subtask…" aria-label="Add subtask" autocomplete="off" maxlength="300">
        <button type="button" class="tm-icon-btn" id="subtask-add-btn" aria-label="Add subtask" onclick="addSubtask()">+</button>
      </div>
    </div>
    <div class="tm-row tm-enter tm-note-wrap">
      <span class="tm-label">Linked note</span>
      <div class="tm-note-row" id="task-note-row"></div>
      <div class="tm-note-picker" id="task-note-picker" hidden>
        <input type="text" id="task-note-search" class="tm-input" placeholder="Search notes…" aria-label="Search notes" autocomplete="off">
        <div class="tm-note-list" id="task-note-list" role="listbox" aria-label="Notes"></div>
      </div>
    </div>
    <div class="tm-row tm-actions tm-enter" id="task-edit-actions">
      <button type="button" class="tm-btn tm-del-btn" id="task-del-btn" onclick="deleteEditingTask()">Delete</button>
      <span class="tm-actions-gap"></span>
      <button type="button" class="tm-btn tm-ghost" id="task-tomorrow-btn" onclick="moveEditingTask(1)">→ Tomorrow</button>
      <button type="button" class="tm-btn tm-ghost" id="task-nextweek-btn" onclick="moveEditingTask(7)">→ Next Week</button>
    </div>
  </div>
  <div class="tm-foot">
    <button type="button" class="tm-btn tm-ghost tm-foot-btn" id="task-someday-btn" onclick="submitTaskSomeday()">Someday</button>
    <span class="tm-actions-gap"></span>
    <button type="button" class="tm-btn tm-ghost tm-foot-btn" id="task-cancel-btn" onclick="closeModal('${OVERLAY_ID}')">Cancel</button>
    <button type="button" class="tm-btn tm-primary tm-foot-btn" id="task-save-btn" onclick="submitTask()">Save Task</button>
  </div>
  <button type="button" class="modal-x tm-x" aria-label="Close" title="Close" onclick="closeModal('${OVERLAY_ID}')">×</button>

  <div class="tm-picker-layer" id="dur-picker" hidden>
    <div class="tm-picker" role="dialog" aria-modal="true" aria-labelledby="dur-picker-title">
      <div class="tm-picker-title" id="dur-picker-title">Duration</div>
      <div class="wheel-wrap"><div class="wheel-band" aria-hidden="true"></div><div class="wheel" id="dur-wheel" tabindex="0" role="listbox" aria-label="Duration"></div></div>
      <div class="tm-picker-foot">
        <button type="button" class="tm-btn tm-ghost" data-picker-close>Cancel</button>
        <button type="button" class="tm-btn tm-primary" onclick="confirmDurWheel()">Done</button>
      </div>
    </div>
  </div>
  <div class="tm-picker-layer" id="time-picker" hidden>
    <div class="tm-picker tm-picker-time" role="dialog" aria-modal="true" aria-labelledby="time-picker-title">
      <div class="tm-picker-title" id="time-picker-title">Start time</div>
      <div class="wheel-wrap wheel-wrap-3">
        <div class="wheel-band" aria-hidden="true"></div>
        <div class="wheel" id="dial-hour" tabindex="0" role="listbox" aria-label="Hour"></div>
        <div class="wheel" id="dial-min" tabindex="0" role="listbox" aria-label="Minute"></div>
        <div class="wheel" id="dial-ampm" tabindex="0" role="listbox" aria-label="AM or PM"></div>
      </div>
      <div class="tm-picker-foot">
        <button type="button" class="tm-btn tm-ghost" onclick="dialClearTime()">No Time</button>
        <button type="button" class="tm-btn tm-primary" onclick="dialConfirm()">Done</button>
      </div>
    </div>
  </div>
</div>`;

/** The editor's overlay, created on first call. */
export function editorOverlay() {
  let ov = document.getElementById(OVERLAY_ID);
  if (ov) return ov;
  ov = document.createElement('div');
  ov.className = 'overlay task-overlay';
  ov.id = OVERLAY_ID;
  ov.innerHTML = TEMPLATE;
  ov.addEventListener('click', (e) => {
    if (e.target !== ov) return;
    if (typeof globalThis.overlayClick === 'function') globalThis.overlayClick(e, OVERLAY_ID);
    else globalThis.closeModal?.(OVERLAY_ID);
  });
  document.body.appendChild(ov);
  return ov;
}

/** Element of the editor by id (the editor is built first when needed). */
export function el(id) {
  editorOverlay();
  return document.getElementById(id);
}
