// Opens the web build's page (./tov web --out DIR) in headless chromium and checks the title:
// it takes taps, the record store went to IndexedDB, nothing failed on the way, the page shows
// a picture (screenshot) and Escape the quit alert with its text; prints the time from opening
// the page to the title. Then again with
// the last resource package held back: the title still comes and takes its menu, a tap that
// leaves it waits there without an error, and goes on once the package comes.
// Usage: node title.mjs SITE_DIR SCREENSHOT.png
import fs from 'node:fs';

import { checkList, withPage } from './browser.mjs';
import { browserPlayer, command, sleep, waitFor } from './page_game.mjs';
import { tapWhenOpen, until } from './player.mjs';

const [folder, screenshot] = process.argv.slice(2);
if (!folder || !screenshot) {
  console.error('usage: node title.mjs SITE_DIR SCREENSHOT.png');
  process.exit(2);
}

const { check, finish } = checkList('title');
const errorsIn = (printed) => printed.filter((line) => line.startsWith('page error') || line.includes('[error]'));
const onTheTitle = (state) => state.scene === 'titlescreen' && state.turnState === 'on';

// The data folder went back to IndexedDB after the store wrote data.db.
function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve) => {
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
}

// How many colours a sample of the screenshot shows, read back from the PNG: a WebGL canvas may
// be cleared once its frame is shown.
function coloursIn(page, png) {
  return page.evaluate(async (data) => {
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
}

let lines = await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
  const start = Date.now();
  await page.goto(`${url}/index.html`);
  const state = await until(browserPlayer(page), onTheTitle, 'the title', 60000).catch((error) => error.message);
  const seconds = (Date.now() - start) / 1000;
  check(onTheTitle(state), `the title screen takes taps (${seconds.toFixed(1)} s after opening; ${JSON.stringify(state)})`);

  const files = await waitFor(async () => {
    const stored = await storedFiles(page);
    return stored.includes('/data/data.db') && stored;
  }, 'data.db in IndexedDB', 5000).catch(() => []);
  check(files.includes('/data/data.db'), `data.db is kept in IndexedDB (${files.join(', ')})`);
  check(errorsIn(printed).length === 0, `no errors on the way (${errorsIn(printed).join(' | ')})`);

  const png = await page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(screenshot, Buffer.from(png, 'base64'));
  const colours = await coloursIn(page, png);
  check(colours > 50, `the page shows a picture (${colours} colours sampled)`);
  console.log(`screenshot: ${screenshot}`);

  // The quit alert's text is drawn with the page's own cut of the fonts.
  await page.keyboard.press('Escape');
  const alerts = await waitFor(async () => (await command(page, 'alerts')).alerts?.length && (await command(page, 'alerts')).alerts,
    'the quit alert', 5000).catch(() => []);
  await sleep(500);
  check(alerts.length === 1 && errorsIn(printed).length === 0,
    `Escape shows the quit alert, its text drawn without an error (${JSON.stringify(alerts)} ${errorsIn(printed).join(' | ')})`);
});

lines = lines.concat(await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
  let holdBack = true;
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (holdBack && request.url().endsWith('/tides-of-valor-rest.data')) request.abort();
    else request.continue();
  });
  await page.goto(`${url}/index.html`);
  const player = browserPlayer(page);
  try {
    await until(player, onTheTitle, 'the title without the last package', 60000);
    for (const entry of ['1player', 'singlebattle', 'initiate']) await tapWhenOpen(player, 'titlescreen', entry);
    // A click is taken in the page's next frame.
    const taken = await until(player, (t) => t.turnState === 'off', 'Initiate taken', 5000).catch(() => ({}));
    check(taken.sceneJump === 'charselect' && taken.turnState === 'off',
      `without the last package the title takes its menu up to Initiate (${JSON.stringify(taken)})`);
    // The title clears and covers itself, then waits: the character select needs the rest.
    await sleep(5000);
    const waiting = await player.state();
    check(waiting.scene === 'titlescreen', `the game waits on the title for the rest (${waiting.scene})`);
    check(errorsIn(printed).length === 0, `waiting is no error (${errorsIn(printed).join(' | ')})`);
    holdBack = false;
    await until(player, (s) => s.scene === 'charselect', 'the character select once the rest comes', 30000);
    check(errorsIn(printed).length === 0, `once the rest comes the game goes on, and nothing failed (${errorsIn(printed).join(' | ')})`);
  } catch (error) {
    check(false, error.message);
  }
}));

finish(lines);
