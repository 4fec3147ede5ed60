// Chromium traces for the page benchmarks: run something while tracing, then read the timer tasks
// that hold performance marks.

/** Runs `body` while the page is traced; returns its result and the trace events. */
export async function traced(page, body, categories = 'toplevel,devtools.timeline,blink.user_timing') {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', { categories, transferMode: 'ReturnAsStream' });
  const result = await body();
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await complete;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream });
    text += chunk.data;
    if (chunk.eof) break;
  }
  await cdp.detach();
  const parsed = JSON.parse(text);
  return { result, events: parsed.traceEvents || parsed };
}

/** Wall and CPU time (ms) of the timer tasks that hold the marks `prefix0`, `prefix1`, … */
export function markedTaskTimes(events, prefix) {
  const tasks = events.filter((e) => e.ph === 'X' && e.name === 'TimerFire');
  const marks = events.filter((e) => typeof e.name === 'string' && e.name.startsWith(prefix) && e.ph !== 'X');
  const wall = [];
  const cpu = [];
  for (const m of marks) {
    const task = tasks.find((t) => t.tid === m.tid && t.ts <= m.ts && m.ts <= t.ts + t.dur);
    if (!task) continue;
    wall.push(task.dur / 1000);
    cpu.push((task.tdur ?? task.dur) / 1000);
  }
  return { wall, cpu };
}
