// Opens the web build's page (./tov web --out DIR) in headless chromium, waits until the title
// screen takes taps, checks that the record store went to IndexedDB, that nothing failed on the
// way and that the page shows a picture, and takes a screenshot; prints the time from opening
// the page to the title.
// Usage: node title.mjs SITE_DIR SCREENSHOT.png
import fs from 'node:fs';

import { checkList, withPage } from './browser.mjs';

const [folder, screenshot] = process.argv.slice(2);
if (!folder || !screenshot) {
  console.error('usage: node title.mjs SITE_DIR SCREENSHOT.png');
  process.exit(2);
}

const { check, finish } = checkList('title');

const lines = await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {

  const start = Date.now();
  await page.goto(`${url}/index.html`);
  const inspect = () =>
    page.evaluate(() =>
      typeof Module !== 'undefined' && Module.calledRun ? JSON.parse(Module.UTF8ToString(Module._tovInspect())) : {});
  let state = {};
  while (Date.now() - start < 60000) {
    state = await inspect();
    if (state.scene === 'titlescreen' && state.turnState === 'on') break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const seconds = (Date.now() - start) / 1000;
  check(state.scene === 'titlescreen' && state.turnState === 'on',
    `the title screen takes taps (${seconds.toFixed(1)} s after opening; ${JSON.stringify(state)})`);

  // The data folder went back to IndexedDB after the store wrote data.db.
  const storedFiles = () =>
    page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('/data');
      open.onerror = () => resolve([]);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) return resolve([]);
        const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
        keys.onsuccess = () => resolve(keys.result.map(String));
        keys.onerror = () => resolve([]);
      };
    }));
  let files = [];
  for (const until = Date.now() + 5000; Date.now() < until; await new Promise((resolve) => setTimeout(resolve, 100))) {
    files = await storedFiles();
    if (files.includes('/data/data.db')) break;
  }
  check(files.includes('/data/data.db'), `data.db is kept in IndexedDB (${files.join(', ')})`);

  const errors = printed.filter((line) => line.startsWith('page error') || line.includes('[error]'));
  check(errors.length === 0, `no errors on the way (${errors.join(' | ')})`);

  // The page shows a picture, not one flat colour: read back from the screenshot, since a WebGL
  // canvas may be cleared once its frame is shown.
  const png = await page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(screenshot, Buffer.from(png, 'base64'));
  const colours = await page.evaluate(async (data) => {
    const picture = new Image();
    picture.src = `data:image/png;base64,${data}`;
    await picture.decode();
    const copy = document.createElement('canvas');
    copy.width = picture.width;
    copy.height = picture.height;
    const context = copy.getContext('2d');
    context.drawImage(picture, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return seen.size;
  }, png);
  check(colours > 50, `the page shows a picture (${colours} colours sampled)`);
  console.log(`screenshot: ${screenshot}`);
});

finish(lines);
