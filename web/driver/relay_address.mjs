// The page's relay comes from its address: without ?relay= the game is given the page's own
// host on the relay's WebSocket port, opened as ws:// from a page served over HTTP; ?relay=
// names another; one the game cannot take is refused with its own words in the page's status
// line, and the game does not start. (Playing through it: netduel.mjs.)
// Usage: node relay_address.mjs SITE_DIR
import { checkList, withPage } from './browser.mjs';
import { command, waitFor } from './page_game.mjs';

const [folder] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node relay_address.mjs SITE_DIR');
  process.exit(2);
}

const { check, finish } = checkList('relay address');

// What the page handed the game, once it runs.
const given = (page) =>
  page.evaluate(() => ({
    relay: Module.arguments[Module.arguments.indexOf('--relay') + 1],
    url: Module.websocket?.url,
  }));

const lines = await withPage(folder, { width: 960, height: 640 }, async (page, url) => {
  const cases = [
    { query: '', relay: '127.0.0.1:1338' },
    { query: '?relay=relay.example:4242', relay: 'relay.example:4242' },
    { query: '?relay=[::1]:1338,relay.example:1338', relay: '[::1]:1338,relay.example:1338' },
  ];
  for (const c of cases) {
    await page.goto(`${url}/index.html${c.query}`);
    await waitFor(async () => (await command(page, 'scene')).scene !== undefined, `the game with ${c.query}`, 60000);
    const seen = await given(page);
    check(seen.relay === c.relay && seen.url === 'ws://', `${c.query || 'no ?relay='}: ${JSON.stringify(seen)}`);
  }

  await page.goto(`${url}/index.html?relay=nonsense`);
  const status = () => page.evaluate(() => document.getElementById('status').textContent);
  const refusal = await waitFor(async () => {
    const text = await status();
    return text.startsWith('tides-of-valor: --relay') && text;
  }, 'the refusal in the status line', 60000).catch(() => '');
  check(refusal.includes('"nonsense" is not HOST:PORT'), `?relay=nonsense is refused in the page: "${refusal}"`);
  // The download goes on after the game refused; its progress must not take the words away.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  check((await status()) === refusal, 'the refusal stays');
  check((await command(page, 'scene')).error === 'the game has not started', 'the game did not start');
});

finish(lines);
