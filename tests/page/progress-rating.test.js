// The day rating: stored ratings, a submitted rating, the card's date line and its quotes.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyRating, isRatingsDoc, normalizeRatings, pickQuote, RATING_QUOTES, ratingDateLabel, ratingToast,
} from '../../www/progress/rating-logic.js';

const outerTz = process.env.TZ;
after(() => {
  if (outerTz === undefined) delete process.env.TZ;
  else process.env.TZ = outerTz;
});

describe('stored ratings', () => {
  const cases = [
    ['absent', undefined, {}],
    ['null', null, {}],
    ['an array', [5], {}],
    ['text', '{"2026-03-01":5}', {}],
    ['good entries', { '2026-03-01': 5, '2026-03-02': 1 }, { '2026-03-01': 5, '2026-03-02': 1 }],
    ['damaged entries are left out, the rest kept',
      { '2026-03-01': 0, '2026-03-02': 6, '2026-03-03': 2.5, '2026-03-04': '3', soon: 4, '2026-02-30': 4, '2026-03-05': 3 },
      { '2026-03-05': 3 }],
  ];
  for (const [name, doc, want] of cases) test(name, () => assert.deepEqual(normalizeRatings(doc), want));

  test('any object is readable as ratings; anything else is not', () => {
    assert.deepEqual([{}, [], null, 3, 'x'].map(isRatingsDoc), [true, false, false, false, false]);
  });
});

describe('submitting a rating', () => {
  const cases = [
    ['no open card', null, 4, null],
    ['no stars', '2026-12-14', 0, null],
    ['six stars', '2026-12-14', 6, null],
    ['half a star', '2026-12-14', 2.5, null],
    ['stars as text', '2026-12-14', '3', null],
    ['four stars', '2026-12-14', 4, { ratings: { '2026-12-13': 2, '2026-12-14': 4 }, toast: 'Logged: 4 stars for today' }],
    ['one star, singular', '2026-12-14', 1, { ratings: { '2026-12-13': 2, '2026-12-14': 1 }, toast: 'Logged: 1 star for today' }],
    ['a new rating replaces the old', '2026-12-13', 5, { ratings: { '2026-12-13': 5 }, toast: 'Logged: 5 stars for today' }],
  ];
  for (const [name, date, n, want] of cases) {
    test(`${name}: ${want ? 'stored' : 'ignored'}`, () => {
      const before = { '2026-12-13': 2 };
      assert.deepEqual(applyRating(before, date, n), want);
      assert.deepEqual(before, { '2026-12-13': 2 }, 'the given ratings are never changed');
    });
  }
  test('the confirmation counts stars', () => {
    assert.deepEqual([1, 2, 5].map(ratingToast), ['Logged: 1 star for today', 'Logged: 2 stars for today', 'Logged: 5 stars for today']);
  });
});

describe('the rating card', () => {
  const labels = [['2026-12-14', 'Monday, Dec 14'], ['2026-03-29', 'Sunday, Mar 29'], ['2027-01-01', 'Friday, Jan 1'], ['nope', '']];
  for (const [ds, want] of labels) {
    test(`${ds} reads "${want}" in every zone`, () => {
      for (const tz of ['Pacific/Kiritimati', 'Pacific/Honolulu', 'Europe/Berlin']) {
        process.env.TZ = tz;
        assert.equal(ratingDateLabel(ds), want, tz);
      }
    });
  }

  test('at least seven quotes, none twice, each one or two sentences with an attribution beginning "— "', () => {
    assert.ok(RATING_QUOTES.length >= 7, String(RATING_QUOTES.length));
    for (const q of RATING_QUOTES) {
      assert.ok(q.by.startsWith('— ') && q.by.length > 4, q.by);
      const sentences = q.text.split(/(?<=[.!?])\s+/).filter(Boolean);
      assert.ok(sentences.length >= 1 && sentences.length <= 2, q.text);
    }
    assert.equal(new Set(RATING_QUOTES.map((q) => q.text)).size, RATING_QUOTES.length);
  });

  test('a quote is drawn uniformly: the first at 0, the last just below 1', () => {
    assert.equal(pickQuote(() => 0), RATING_QUOTES[0]);
    assert.equal(pickQuote(() => 0.9999), RATING_QUOTES[6]);
    assert.equal(pickQuote(() => 3 / 7), RATING_QUOTES[3]);
  });
});
