// Runs the web probe (web/probe) in headless chromium: waits for its report, checks the picture,
// the text and the sound, takes a screenshot, then reloads and checks that the sqlite row the
// first load wrote is still in IndexedDB.
// Usage: node probe.mjs PROBE_BUILD_DIR SCREENSHOT.png
import { checkList, withPage } from './browser.mjs';

const [folder, screenshot] = process.argv.slice(2);
if (!folder || !screenshot) {
  console.error('usage: node probe.mjs PROBE_BUILD_DIR SCREENSHOT.png');
  process.exit(2);
}

const { check, finish } = checkList('probe');

async function loadReport(page, start) {
  await page.waitForFunction(() => window.probeReport?.ready === true, { timeout: 30000 });
  const report = await page.evaluate(() => window.probeReport);
  console.log(`report after ${Date.now() - start} ms: ${JSON.stringify(report)}`);
  return report;
}

const lines = await withPage(folder, { width: 720, height: 320 }, async (page, url) => {

  let start = Date.now();
  await page.goto(`${url}/probe.html`);
  const first = await loadReport(page, start);
  check(first.errors.length === 0, `no SDL errors (${first.errors.join('; ')})`);
  check(first.picture[0] === 96 && first.picture[1] === 96, `the PNG loaded at 96x96 (${first.picture})`);
  check(first.caption[0] > 200 && first.caption[1] > 20, `the DejaVu caption rendered (${first.caption})`);
  check(first.audio.frequency === 44100 && first.audio.channels === 2, 'the mixer opened at 44100 Hz stereo');
  check(first.storageError === '' && first.visits.length === 1, `a fresh profile holds one visit (${first.visits})`);

  // The audio callback runs on the browser's audio thread; the chime must reach it.
  const sound = await page
    .waitForFunction(() => Module._probeMixedFrames() > 22050 && Module._probeLoudestSample() > 1000, {
      timeout: 10000,
    })
    .then(() => true, () => false);
  const audio = await page.evaluate(() => ({
    context: Module.SDL2?.audioContext?.state,
    frames: Module._probeMixedFrames(),
    loudest: Module._probeLoudestSample(),
  }));
  check(sound, `the chime was mixed and handed to the browser (${JSON.stringify(audio)})`);

  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  start = Date.now();
  await page.reload();
  const second = await loadReport(page, start);
  const kept = first.visits.every((id) => second.visits.includes(id));
  check(kept && second.visits.length === first.visits.length + 1,
    `after a reload the first visit is still stored and one more was added (${second.visits})`);
});

finish(lines);
