// An AudioContext that records what the page builds on it: contexts made, oscillators and
// buffer sources started (with their type, first pitch, buffer shape and loop flag) and stopped.
// Installed before the page loads, so the page only ever sees the recording class.

/** Runs in the page (addInitScript). */
function installProbe() {
  const Real = globalThis.AudioContext;
  if (!Real) return;
  const log = { contexts: 0, oscillators: [], sources: [] };
  globalThis.__audio = log;

  const track = (node, rec, list) => {
    const start = node.start.bind(node);
    const stop = node.stop.bind(node);
    node.start = (...a) => {
      rec.started = true;
      list.push(rec);
      return start(...a);
    };
    node.stop = (...a) => {
      rec.stopped = true;
      return stop(...a);
    };
  };

  class RecordingAudioContext extends Real {
    constructor(...a) {
      super(...a);
      log.contexts++;
    }
    createOscillator() {
      const o = super.createOscillator();
      const rec = { kind: 'osc', type: null, hz: null, started: false, stopped: false };
      const set = o.frequency.setValueAtTime.bind(o.frequency);
      o.frequency.setValueAtTime = (v, t) => {
        if (rec.hz === null) rec.hz = v;
        return set(v, t);
      };
      track(o, rec, log.oscillators);
      const start = o.start;
      o.start = (...a) => {
        rec.type = o.type;
        return start(...a);
      };
      return o;
    }
    createBufferSource() {
      const s = super.createBufferSource();
      const rec = { kind: 'buffer', loop: false, channels: 0, secs: 0, started: false, stopped: false };
      track(s, rec, log.sources);
      const start = s.start;
      s.start = (...a) => {
        rec.loop = s.loop;
        rec.channels = s.buffer?.numberOfChannels ?? 0;
        rec.secs = s.buffer ? Math.round(s.buffer.duration * 1000) / 1000 : 0;
        return start(...a);
      };
      return s;
    }
  }
  globalThis.AudioContext = RecordingAudioContext;
}

/** `prepare` option for the harness's open(). */
export const withAudioProbe = async (context) => context.addInitScript(installProbe);

/** What the page has built so far. */
export const audioLog = (page) => page.evaluate(() => JSON.parse(JSON.stringify(globalThis.__audio)));

/** Forgets what was recorded so far (the context count stays). */
export const clearAudioLog = (page) => page.evaluate(() => {
  globalThis.__audio.oscillators.length = 0;
  globalThis.__audio.sources.length = 0;
});
