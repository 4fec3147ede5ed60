// The Recap's body for one period, built from its figures: the hero ring, the stat cards, the
// week's bars or the month's heatmap, and the time by tag. Tag names are shown as plain text.
import { create } from '../core/dom.js';
import {
  HERO_RING, HERO_RING_CIRC, RECAP_TEXTS, WEEK_LABELS, fmtMins, heatOpacity, heatTooltip, mondayOffset, recapEmptyLines,
  recapHeroLines, recapStatCards, ringOffset, tagBar, weekBar,
} from './recap-logic.js';

/** @typedef {import('./recap-logic.js').RecapFigures} RecapFigures */

/** An SVG from fixed markup and numbers (never outside text). */
function _svg(cls, markup) {
  const box = create('span', { class: cls, 'aria-hidden': 'true' });
  box.innerHTML = markup;
  return box;
}

function _hero(f) {
  const { box, radius, stroke } = HERO_RING;
  const c = box / 2;
  const circ = HERO_RING_CIRC.toFixed(2);
  const off = ringOffset(f.rate, HERO_RING_CIRC).toFixed(2);
  const ring = _svg('rc-ring-svg', `<svg viewBox="0 0 ${box} ${box}" width="${box}" height="${box}">`
    + `<circle class="rc-ring-track" cx="${c}" cy="${c}" r="${radius}" stroke-width="${stroke}" fill="none"/>`
    + `<circle class="rc-ring-arc" cx="${c}" cy="${c}" r="${radius}" stroke-width="${stroke}" fill="none" stroke-linecap="round"`
    + ` transform="rotate(-90 ${c} ${c})" stroke-dasharray="${circ}" stroke-dashoffset="${off}" style="--circ:${circ}"/></svg>`);
  const lines = recapHeroLines(f);
  return create('div', { class: 'rc-hero' }, [
    create('div', { class: 'rc-ring', role: 'img', 'aria-label': `${f.rate}% complete` }, [
      ring,
      create('div', { class: 'rc-ring-mid' }, [
        create('span', { class: 'rc-rate serif' }, `${f.rate}%`),
        create('span', { class: 'rc-complete' }, RECAP_TEXTS.complete),
      ]),
    ]),
    create('p', { class: 'rc-focused' }, lines.focused),
    create('p', { class: 'rc-counts' }, lines.counts),
  ]);
}

function _stats(f) {
  const cards = recapStatCards(f);
  const box = create('div', { class: 'rc-stats' }, cards.map((c) =>
    create('div', { class: 'rc-stat' }, [
      create('span', { class: 'rc-stat-value' }, c.value),
      create('span', { class: 'rc-stat-label' }, c.label),
    ])));
  box.style.setProperty('--n', String(cards.length));
  return box;
}

const _section = (title, body) => create('section', { class: 'rc-section' }, [create('h3', { class: 'rc-h' }, title), body]);

function _week(f) {
  const cols = f.days.map((d, i) => {
    const bar = weekBar(d, f.scale);
    const fill = create('span', { class: 'rc-bar-done' });
    fill.style.height = `${bar.done}%`;
    const el = create('span', { class: `rc-bar${d.minutes > 0 ? '' : ' rc-bar-empty'}` }, [fill]);
    el.style.height = `${bar.height}%`;
    return create('div', {
      class: `rc-col${d.isToday ? ' rc-today' : ''}${d.future ? ' rc-future' : ''}`,
      title: heatTooltip(d),
    }, [
      create('span', { class: 'rc-col-mins' }, d.minutes > 0 ? fmtMins(d.minutes) : ''),
      create('div', { class: 'rc-col-track' }, [el]),
      create('span', { class: 'rc-col-label' }, WEEK_LABELS[i]),
    ]);
  });
  return _section(RECAP_TEXTS.week, create('div', { class: 'rc-bars' }, cols));
}

function _month(f) {
  const head = WEEK_LABELS.map((l) => create('span', { class: 'rc-heat-head' }, l));
  const blanks = Array.from({ length: mondayOffset(f.days[0].date) }, () => create('span', { class: 'rc-heat-blank' }));
  const cells = f.days.map((d, i) => {
    const op = heatOpacity(d.minutes, f.scale);
    const cell = create('span', {
      class: `rc-heat-cell${d.isToday ? ' rc-today' : ''}${d.future ? ' rc-future' : ''}${op ? ' rc-heat-on' : ''}`,
      title: heatTooltip(d),
    }, String(Number(d.date.slice(8))));
    if (op) cell.style.setProperty('--op', op);
    cell.style.animationDelay = `${(i * 0.015).toFixed(3)}s`;
    return cell;
  });
  return _section(RECAP_TEXTS.month, create('div', { class: 'rc-heat' }, [...head, ...blanks, ...cells]));
}

function _tags(f) {
  if (!f.tags.length) return null;
  const largest = f.tags[0].minutes;
  const rows = f.tags.map((t) => {
    const bar = tagBar(t, largest);
    const fill = create('span', { class: 'rc-tag-bar' }, [create('span', { class: 'rc-tag-done' })]);
    fill.style.width = `${bar.length}%`;
    /** @type {HTMLElement} */ (fill.firstChild).style.width = `${bar.done}%`;
    const row = create('div', { class: 'rc-tag' }, [
      create('span', { class: 'rc-tag-dot' }),
      create('span', { class: 'rc-tag-name', title: t.name }, t.emoji ? `${t.emoji} ${t.name}` : t.name),
      create('span', { class: 'rc-tag-track' }, [fill]),
      create('span', { class: 'rc-tag-mins' }, fmtMins(t.minutes)),
    ]);
    // The colour is #rrggbb or the neutral grey (the figures saw to that).
    row.style.setProperty('--c', t.color);
    return row;
  });
  return _section(RECAP_TEXTS.tags, create('div', { class: 'rc-tags' }, rows));
}

/**
 * The body of the Recap for a period's figures.
 * @param {RecapFigures} f
 * @returns {HTMLElement}
 */
export function recapBody(f) {
  if (f.empty) {
    const [first, second] = recapEmptyLines(f.period);
    return create('div', { class: 'rc-inner rc-empty' }, [
      create('p', { class: 'rc-empty-1' }, first),
      create('p', { class: 'rc-empty-2' }, second),
    ]);
  }
  return create('div', { class: 'rc-inner' }, [
    _hero(f),
    _stats(f),
    f.period === 'month' ? _month(f) : _week(f),
    _tags(f),
  ]);
}
