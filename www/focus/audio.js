// The page's one audio context, shared by effects, the beep and the ambient sound.
// It is created on first use and resumed whenever the web view has suspended it.

/** @type {AudioContext|null} */
let _ac = null;

/** The shared context, resumed if suspended; null when the web view has no audio system. */
export function audioCtx() {
  if (!_ac) {
    const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Ctor) return null;
    _ac = new Ctor();
  }
  if (_ac.state === 'suspended') _ac.resume().catch(() => {});
  return _ac;
}
