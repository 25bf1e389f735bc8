// A browser player and a desktop player meet through the relay by matchmaking and play a
// networked duel to its end: the relay takes the browser over WebSocket and the desktop game
// (headless, on the real clock) over TCP. Both go through the title, the online character
// select and the lobby as a player taps, play three cards every turn, reach the results and
// the title again, and each keeps one row of the duel; the browser's is still there after a
// reload. Prints the time each part took; screenshots of the browser's duel and results.
// Usage: node netduel.mjs SITE_DIR BUILD_DIR SHOT_PREFIX
//   (BUILD_DIR: the desktop build, with app/tides-of-valor, relay/tov-relay and resources/)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { checkList, withPage } from './browser.mjs';
import { DesktopGame } from './desktop_game.mjs';
import { browserPlayer, sleep } from './page_game.mjs';
import { playDuel, tapWhenOpen, until } from './player.mjs';

const [folder, build, shots] = process.argv.slice(2);
if (!folder || !build || !shots) {
  console.error('usage: node netduel.mjs SITE_DIR BUILD_DIR SHOT_PREFIX');
  process.exit(2);
}

const { check, finish } = checkList('netduel');
const seconds = (since) => ((Date.now() - since) / 1000).toFixed(1);

// A relay of its own on free ports; resolves once it listens, with both ports.
function startRelay() {
  const relay = spawn(path.join(build, 'relay/tov-relay'),
    ['--listen', '127.0.0.1:0', '--websocket', '127.0.0.1:0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  const log = [];
  return new Promise((resolve, reject) => {
    relay.on('exit', (code) => reject(new Error(`tov-relay exited (${code}): ${log.join('\n')}`)));
    readline.createInterface({ input: relay.stderr }).on('line', (line) => {
      log.push(line);
      const ports = /listening on 127\.0\.0\.1:(\d+) and for WebSocket on 127\.0\.0\.1:(\d+)/.exec(line);
      if (ports) resolve({ process: relay, log, tcp: Number(ports[1]), webSocket: Number(ports[2]) });
    });
  });
}

function desktopPlayer(game) {
  return {
    name: 'desktop',
    state: async () => ({ ...(await game.command('inspect')), scene: (await game.command('scene')).scene }),
    tap: async (name) => (await game.command(`tapobj ${name}`)).taken === true,
    records: async () => (await game.command('records')).records,
    idle: () => game.advance(50),
  };
}

// From the title through matchmaking and the duel to its results (`atResults` runs there) and
// back to the title; the turns it played.
async function playOnline(player, times, onTurn, atResults) {
  await until(player, (s) => s.scene === 'titlescreen' && s.turnState === 'on', 'the title', 60000);
  await tapWhenOpen(player, 'titlescreen', '2players');
  await tapWhenOpen(player, 'titlescreen', 'matchmaking');
  await tapWhenOpen(player, 'mpcharselect', 'okHitZone');
  const lobby = Date.now();
  await until(player, (s) => s.scene === 'mpgamescreen', 'the duel', 60000);
  times[`${player.name} matched`] = seconds(lobby);
  // The three strongest damage cards, as a player out to win would.
  const damage = (kind) => (kind >= 1 && kind <= 5 ? kind : 0);
  const strongest = (s) => [1, 2, 3, 4, 5].sort((a, b) => damage(s.hand[b - 1]) - damage(s.hand[a - 1])).slice(0, 3);
  const { turns } = await playDuel(player, 'mpgamescreen', strongest, onTurn);
  times[`${player.name} duel`] = seconds(lobby);
  await until(player, (s) => s.scene === 'mprankscr', 'the results', 30000);
  await atResults();
  await tapWhenOpen(player, 'mprankscr', 'okHitZone');
  await until(player, (s) => s.scene === 'titlescreen', 'the title again', 30000);
  return turns;
}

const relay = await startRelay();
const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tov-netduel-'));
const desktop = new DesktopGame(path.join(build, 'app/tides-of-valor'), [
  '--relay', `127.0.0.1:${relay.tcp}`, '--data-dir', data, '--resources', path.join(build, 'resources'),
]);
const times = {};
let lines = [];
try {
  await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
    lines = printed;
    const start = Date.now();
    const site = `${url}/index.html?relay=127.0.0.1:${relay.webSocket}`;
    await page.goto(site);
    const browser = browserPlayer(page);
    const pc = desktopPlayer(desktop);
    const [browserTurns, desktopTurns] = await Promise.all([
      playOnline(browser, times, async (turn) => {
        if (turn === 2) await page.screenshot({ path: `${shots}-duel.png` });
      }, async () => {
        // Once the scores have counted up and OK takes taps.
        await until(browser, (t) => t.turnState === 'on', 'the results counted up', 30000);
        await sleep(500);
        await page.screenshot({ path: `${shots}-results.png` });
      }),
      playOnline(pc, times, async () => {}, async () => {}),
    ]);
    times.total = seconds(start);
    console.log(`turns played: browser ${browserTurns}, desktop ${desktopTurns}`);
    check(browserTurns > 0 && desktopTurns > 0, 'both players played turns');

    const [inBrowser, onDesktop] = [await browser.records(), await pc.records()];
    check(inBrowser.length === 1 && onDesktop.length === 1,
      `one row on each side (browser ${inBrowser.length}, desktop ${onDesktop.length})`);
    const [b, d] = [inBrowser[0] ?? {}, onDesktop[0] ?? {}];
    check(b.gamemode === 'Matchmaking' && d.gamemode === 'Matchmaking', `both rows are matchmaking (${b.gamemode}, ${d.gamemode})`);
    check([b.outcome, d.outcome].sort().join('') === 'DV', `one won and one lost (${b.outcome}, ${d.outcome})`);
    check(b.playerchar === d.enemychar && b.enemychar === d.playerchar, 'each row names the other side\'s character');
    check(b.combatscore === d.ecombatscore && b.ecombatscore === d.combatscore &&
      b.techniquescore === d.etechniquescore && b.etechniquescore === d.techniquescore,
      'each row holds the other side\'s scores as the opponent\'s');

    // The browser's row was written back to IndexedDB: a reload finds it.
    const reload = Date.now();
    await page.reload();
    const again = browserPlayer(page);
    await until(again, (s) => s.scene === 'titlescreen' && s.turnState === 'on', 'the title after a reload', 60000);
    times.reload = seconds(reload);
    const kept = await again.records();
    check(kept.length === 1 && kept[0].timestamp === b.timestamp, `the browser's row survives a reload (${kept.length})`);

    const errors = printed.filter((line) => line.startsWith('page error') || line.includes('[error]'));
    check(errors.length === 0, `no errors in the page (${errors.join(' | ')})`);
  });
} catch (error) {
  check(false, error.message);
  console.log(`desktop game log:\n${desktop.log.slice(-20).join('\n')}`);
  console.log(`relay log:\n${relay.log.slice(-20).join('\n')}`);
} finally {
  await desktop.quit();
  relay.process.kill('SIGINT');
  fs.rmSync(data, { recursive: true, force: true });
}
console.log(`times (s): ${JSON.stringify(times)}`);
console.log(`screenshots: ${shots}-duel.png, ${shots}-results.png`);
finish(lines);
