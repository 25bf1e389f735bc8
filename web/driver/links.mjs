// The title's links in the web build's page, with chromium's pop-up blocker on: a real click on
// the maker's corner button, then on How to play, opens a new tab on the page shipped beside
// the game (HTTP 200, its content and every picture it shows, no handle on the game's page),
// and the game goes on to the character select. A link the browser refuses (asked for without
// a click) waits as a link in the status line, and a click there opens it. All of it once as
// chromium is, and once as a browser without the user activation API. Screenshots of both
// pages go into SHOTS_DIR (chromium-*.png, older-*.png).
// Usage: node links.mjs SITE_DIR SHOTS_DIR
import fs from 'node:fs';
import path from 'node:path';

import { checkList, withPage } from './browser.mjs';
import { browserPlayer, command, evaluateUnprompted, sleep, tapObject, waitFor } from './page_game.mjs';
import { tapWhenOpen, until } from './player.mjs';

const [folder, shots] = process.argv.slice(2);
if (!folder || !shots) {
  console.error('usage: node links.mjs SITE_DIR SHOTS_DIR');
  process.exit(2);
}
fs.mkdirSync(shots, { recursive: true });

const { check: checked, finish } = checkList('links');
const onTheTitle = (state) => state.scene === 'titlescreen' && state.turnState === 'on';

// The tab `action` opens on `address`, once its page has loaded; null when none opens.
async function tabOpenedBy(browser, address, action) {
  const opened = browser
    .waitForTarget((t) => t.type() === 'page' && t.url() === address, { timeout: 10000 })
    .catch(() => null);
  await action();
  const target = await opened;
  if (!target) return null;
  const tab = await target.page();
  await tab.waitForFunction(() => document.readyState === 'complete', { timeout: 10000 });
  return tab;
}

// What a help page's tab shows: its HTTP status, title, headings, whether it holds its opener,
// and how many of the pictures it shows loaded.
function helpPageSeen(tab) {
  return tab.evaluate(async () => {
    const sources = new Set([...document.querySelectorAll('.pic')]
      .map((p) => getComputedStyle(p).backgroundImage.replace(/^url\("(.*)"\)$/, '$1')));
    const loads = await Promise.all([...sources].map((source) => new Promise((resolve) => {
      const picture = new Image();
      picture.onload = () => resolve(picture.naturalWidth > 0);
      picture.onerror = () => resolve(false);
      picture.src = source;
    })));
    return {
      status: performance.getEntriesByType('navigation')[0]?.responseStatus,
      title: document.title,
      headings: [...document.querySelectorAll('h2')].map((h) => h.textContent),
      opener: window.opener !== null,
      pictures: sources.size,
      loaded: loads.filter(Boolean).length,
    };
  });
}

// Checks a help page's tab, with the title and a heading it must show; keeps its screenshot.
async function checkHelpPage(check, tab, what, title, heading, shot) {
  if (!tab) return check(false, `${what}: a tab opened`);
  const seen = await helpPageSeen(tab);
  check(seen.status === 200 && seen.title === title && seen.headings.includes(heading),
    `${what}: the tab shows the page (${JSON.stringify(seen)})`);
  check(seen.pictures > 0 && seen.loaded === seen.pictures, `${what}: every picture it shows loads`);
  check(!seen.opener, `${what}: the tab has no handle on the game's page`);
  await tab.screenshot({ path: path.join(shots, shot), fullPage: true });
  await tab.close();
}

// The link the status line offers, or null.
const offered = (page) => evaluateUnprompted(page, `(() => {
  const link = document.getElementById('link');
  return link.hidden ? null : { href: link.href, target: link.target, rel: link.rel };
})()`);

// One run of the checks, their words after `name`; `older` hides the user activation API from
// the page (the checks still see it).
const run = (name, older) => withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
  const check = (ok, what) => checked(ok, `${name}: ${what}`);
  const shot = (help) => `${older ? 'older' : 'chromium'}-${help}.png`;
  const browser = page.browser();
  const howTo = `${url}/howto/index.html`, about = `${url}/about/index.html`;
  const tabs = async () => (await browser.pages()).length;
  const player = browserPlayer(page);
  try {
    if (older) {
      await page.evaluateOnNewDocument(() => {
        window.tovActivation = navigator.userActivation;
        Object.defineProperty(Navigator.prototype, 'userActivation', { get: () => undefined });
      });
    }
    await page.goto(`${url}/index.html`);
    await until(player, onTheTitle, 'the title', 60000);

    // Nothing the page does without a click opens a tab: the blocker is on.
    const unprompted = await evaluateUnprompted(page, `window.open(${JSON.stringify(about)}) === null`);
    check(unprompted, 'a tab the page opens without a click is blocked');

    // The corner button taken without a click: both of the maker's links are refused, the
    // last waits in the status line, and clicking it opens the page.
    const before = await tabs();
    const { taken } = await command(page, 'tapobj socialButton');
    await sleep(1000);
    const offer = await offered(page);
    check(taken && (await tabs()) === before &&
          offer?.href === about && offer.target === '_blank' && offer.rel.includes('noopener'),
      `a refused link is offered in the status line (${JSON.stringify(offer)})`);
    await page.screenshot({ path: path.join(shots, shot('offer')) });
    const box = await (await page.$('#link')).boundingBox();
    await checkHelpPage(check, await tabOpenedBy(browser, about, () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)),
      'the offered link', 'Tides of Valor - About', 'About', shot('offered-about'));
    check((await offered(page)) === null, 'the status line lets go of the link once clicked');

    // The player's own clicks on the game's canvas, with no activation left from before.
    const idle = () => evaluateUnprompted(page, '!(window.tovActivation ?? navigator.userActivation).isActive');
    await waitFor(idle, 'the last click to expire', 10000);
    await page.bringToFront();
    const clickCorner = async () => {
      if (!(await tapObject(page, 'socialButtonZone'))) throw new Error("no corner button to click");
    };
    await checkHelpPage(check, await tabOpenedBy(browser, about, clickCorner),
      "a click on the maker's corner button", 'Tides of Valor - About', 'About', shot('about'));
    await page.bringToFront(); // the player comes back to the game's tab
    await until(player, onTheTitle, 'the title after the about page', 10000);
    await waitFor(idle, 'the last click to expire', 10000);
    await checkHelpPage(check, await tabOpenedBy(browser, howTo, () => tapWhenOpen(player, 'titlescreen', 'howtoplay')),
      'a click on How to play', 'Tides of Valor - How to play', 'The cards', shot('howto'));
    await page.bringToFront();
    check((await offered(page)) === null, 'nothing is offered when the tabs opened');
    const { urls } = await command(page, 'urls');
    check(JSON.stringify(urls) === JSON.stringify([about, about, about, howTo]),
      `the game asked for the pages beside it (${JSON.stringify(urls)})`);

    // The game's page goes on: its menu takes the next taps and the next screen comes.
    for (const entry of ['1player', 'singlebattle', 'initiate']) await tapWhenOpen(player, 'titlescreen', entry);
    const next = await until(player, (s) => s.scene === 'charselect', 'the character select', 30000);
    check(next.scene === 'charselect', 'the game goes on to the character select');
    check(!printed.some((line) => line.startsWith('page error')), 'no page error on the way');
  } catch (error) {
    check(false, error.message);
  }
});

const lines = [...(await run('chromium')), ...(await run('without the activation API', true))];
finish(lines);
