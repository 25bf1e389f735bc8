// The web build's download and start on a throttled link: opens the page RUNS times in a fresh
// browser profile with chromium's network emulation, and prints each run's bytes and times and
// their medians: the time to the first screen (the game's main started: the logo), to the title
// screen and to its menu taking taps; the bytes the first screen waited for, those the title
// needs (those and the title's package) and the whole download.
// Usage: node load_time.mjs SITE_DIR [--mbit N] [--latency-ms N] [--runs N]
import { launchBrowser, serveFolder } from '../../web/driver/browser.mjs';
import { command } from '../../web/driver/page_game.mjs';

const args = process.argv.slice(2);
const folder = args[0];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = Number(args[i + 1]);
  if (!Number.isFinite(value) || value <= 0) {
    console.error(`${name} takes a positive number`);
    process.exit(2);
  }
  return value;
};
if (!folder || folder.startsWith('--')) {
  console.error('usage: node load_time.mjs SITE_DIR [--mbit N] [--latency-ms N] [--runs N]');
  process.exit(2);
}
const mbit = option('--mbit', 50);
const latency = option('--latency-ms', 20);
const runs = option('--runs', 3);
const timeoutMs = 120000;

async function oneRun(url) {
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 640 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency,
      downloadThroughput: (mbit * 1e6) / 8,
      uploadThroughput: (mbit * 1e6) / 8,
    });
    const files = new Map(); // request id -> { name, bytes, done }
    cdp.on('Network.requestWillBeSent', (e) => {
      files.set(e.requestId, { name: new URL(e.request.url).pathname.slice(1) || 'index.html', bytes: 0 });
    });
    // A body read as a stream is counted as it comes.
    cdp.on('Network.dataReceived', (e) => {
      const file = files.get(e.requestId);
      if (file) file.received = (file.received ?? 0) + e.encodedDataLength;
    });
    // Under emulation chromium reports a streamed body read to its end as aborted.
    const finished = (e) => {
      const file = files.get(e.requestId);
      if (file) {
        file.bytes = Math.max(e.encodedDataLength ?? 0, file.received ?? 0);
        file.doneAt = Date.now();
      }
    };
    cdp.on('Network.loadingFinished', finished);
    cdp.on('Network.loadingFailed', finished);
    const start = Date.now();
    await page.goto(`${url}/index.html`, { waitUntil: 'domcontentloaded' });
    const at = {};
    while (!at.taps && Date.now() - start < timeoutMs) {
      const state = await command(page, 'inspect');
      const now = (Date.now() - start) / 1000;
      if (state.scene !== undefined && at.started === undefined) {
        at.started = now;
        at.startedWall = Date.now();
      }
      if (state.scene === 'titlescreen' && at.title === undefined) at.title = now;
      if (state.scene === 'titlescreen' && state.turnState === 'on') at.taps = now;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    if (!at.taps) throw new Error(`the title did not take taps within ${timeoutMs / 1000} s`);
    // What is still coming in the background is waited for, so the whole is counted.
    for (const until = Date.now() + timeoutMs; [...files.values()].some((f) => f.doneAt === undefined);) {
      if (Date.now() > until) throw new Error('the download did not finish');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const list = [...files.values()];
    const total = list.reduce((sum, f) => sum + f.bytes, 0);
    const sum = (some) => some.reduce((bytes, f) => bytes + f.bytes, 0);
    const first = sum(list.filter((f) => f.doneAt <= at.startedWall));
    const title = first + sum(list.filter((f) => f.name.startsWith('tides-of-valor-title.')));
    return { at, total, first, title, list };
  } finally {
    await close();
  }
}

const mb = (bytes) => (bytes / 1e6).toFixed(2);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serveFolder(folder);
const results = [];
try {
  console.log(`${folder}: ${runs} run(s) at ${mbit} Mbit/s, ${latency} ms latency`);
  for (let i = 0; i < runs; ++i) {
    const r = await oneRun(server.url);
    results.push(r);
    console.log(`run ${i + 1}: first screen ${r.at.started.toFixed(2)} s, title ${r.at.title.toFixed(2)} s, ` +
      `title takes taps ${r.at.taps.toFixed(2)} s; ${mb(r.first)} MB for the first screen, ` +
      `${mb(r.title)} MB for the title, ${mb(r.total)} MB in all`);
    if (i === 0) {
      for (const f of r.list.sort((a, b) => b.bytes - a.bytes))
        console.log(`  ${f.name.padEnd(28)} ${mb(f.bytes).padStart(8)} MB`);
    }
  }
} finally {
  await server.close();
}
console.log(`median of ${runs}: first screen ${median(results.map((r) => r.at.started)).toFixed(2)} s, ` +
  `title ${median(results.map((r) => r.at.title)).toFixed(2)} s, ` +
  `title takes taps ${median(results.map((r) => r.at.taps)).toFixed(2)} s; ` +
  `${mb(median(results.map((r) => r.first)))} MB for the first screen, ` +
  `${mb(median(results.map((r) => r.title)))} MB for the title, ` +
  `${mb(median(results.map((r) => r.total)))} MB in all`);
