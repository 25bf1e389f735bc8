// Plays one single battle at Initiate in the web build's page by clicks, as a player taps it
// (each control once its screen is shown and open, the first three cards of every hand), from
// the title to the results and back; checks the row the duel left in the record store, that
// IndexedDB's copy of the store was written while the results showed, and that the row is still
// there after a reload. Screenshots of the duel and the results go into SHOTS_DIR.
// Usage: node single-battle.mjs SITE_DIR SHOTS_DIR
import fs from 'node:fs';
import path from 'node:path';

import { checkList, withPage } from './browser.mjs';
import { browserPlayer, command, sleep, waitFor } from './page_game.mjs';
import { playDuel, tapWhenOpen, until } from './player.mjs';

const [folder, shots] = process.argv.slice(2);
if (!folder || !shots) {
  console.error('usage: node single-battle.mjs SITE_DIR SHOTS_DIR');
  process.exit(2);
}
fs.mkdirSync(shots, { recursive: true });

const { check, finish } = checkList('single battle');

// When IndexedDB's copy of data.db was last written (ms since the epoch), 0 when it has none.
function storedAt(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve(0);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(0);
      const entry = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/data.db');
      entry.onsuccess = () => resolve(entry.result ? new Date(entry.result.timestamp).getTime() : 0);
      entry.onerror = () => resolve(0);
    };
  }));
}

// The banner the end of the duel shows: "V" for the victory's, "D" for the defeat's.
async function bannerShown(page) {
  const { objects = [] } = await command(page, 'objects');
  const shown = (name) => objects.some((o) => o.name === name);
  return shown('victoryBanner') ? 'V' : shown('defeatBanner') ? 'D' : '';
}

const lines = await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
  try {
    const start = Date.now();
    await page.goto(`${url}/index.html`);
    const player = browserPlayer(page);
    await until(player, (s) => s.scene === 'titlescreen' && s.turnState === 'on', 'the title', 60000);
    for (const entry of ['1player', 'singlebattle', 'initiate']) await tapWhenOpen(player, 'titlescreen', entry);
    const before = await storedAt(page);
    const { character } = await tapWhenOpen(player, 'charselect', 'okHitZone');
    const { currSelect: stage } = await tapWhenOpen(player, 'stageselect', 'SSokHitZone');

    const duel = await until(player, (s) => s.scene === 'spgamescreen' && s.timeStamp, 'the duel', 60000);
    const { turns } = await playDuel(player, 'spgamescreen', () => [1, 2, 3], async (turn) => {
      if (turn === 2) await page.screenshot({ path: path.join(shots, 'duel.png') });
    });
    const outcome = await waitFor(() => bannerShown(page), 'the banner at the end of the duel', 30000);
    console.log(`the duel ended in ${outcome === 'V' ? 'a victory' : 'a defeat'} after ${turns} turns`);

    const results = await until(player, (s) => s.scene === 'sprankscr' && s.turnState === 'on',
      'the results counted up', 60000);
    const writtenAt = await waitFor(async () => ((await storedAt(page)) > before ? 1 : 0),
      'IndexedDB\'s copy of data.db written again', 2000).catch(() => 0);
    check(writtenAt, 'IndexedDB\'s data.db was written again while the results showed');
    await sleep(500);
    await page.screenshot({ path: path.join(shots, 'results.png') });
    await tapWhenOpen(player, 'sprankscr', 'okHitZone');
    await until(player, (s) => s.scene === 'titlescreen', 'the title again', 30000);
    console.log(`played from opening the page back to the title in ${((Date.now() - start) / 1000).toFixed(1)} s`);

    const rows = await player.records();
    const row = rows[0] ?? {};
    check(rows.length === 1, `the store holds one duel (${JSON.stringify(rows)})`);
    const expected = {
      timestamp: duel.timeStamp, playerchar: character, enemychar: duel.enemy.character,
      gamemode: 'Single Battle', difficulty: 3, stage, outcome,
    };
    for (const [field, value] of Object.entries(expected))
      check(row[field] === value, `its ${field} is ${JSON.stringify(value)} (${JSON.stringify(row[field])})`);
    const total = ['combat', 'spell', 'combo', 'technique'].reduce((sum, s) => sum + row[`${s}score`], 0);
    check(total === results.totalscore, `its scores add up to the total the results showed (${total}, ${results.totalscore})`);

    await page.reload();
    const again = browserPlayer(page);
    await until(again, (s) => s.scene === 'titlescreen', 'the title after a reload', 60000);
    const kept = await again.records();
    check(JSON.stringify(kept) === JSON.stringify(rows), `after a reload the store holds the same row (${JSON.stringify(kept)})`);
  } catch (error) {
    check(false, error.message);
  }
  const errors = printed.filter((line) => line.startsWith('page error') || line.includes('[error]'));
  check(errors.length === 0, `no errors on the way (${errors.join(' | ')})`);
});

finish(lines);
