// The game in a page, as the browser checks see it: the automation's commands through the
// page's tovCommand (what is shown, the cache, the records), and taps as real mouse clicks on
// the canvas where the named object is drawn, the only clicks the page sees.

// Resolves after `ms`.
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `condition` (async) every `every` ms until it answers something truthy, which it
// resolves to; rejects with `what` after `timeout` ms.
export async function waitFor(condition, what, timeout = 30000, every = 50) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(every);
  }
}

// Evaluates `expression` on the page as a reader, not as its player: puppeteer's evaluate runs
// as if the player had just clicked, which would let the page open tabs no click asked for.
const sessions = new WeakMap();
export async function evaluateUnprompted(page, expression) {
  if (!sessions.has(page)) sessions.set(page, page.createCDPSession());
  const session = await sessions.get(page);
  const { result, exceptionDetails } = await session.send('Runtime.evaluate', {
    expression,
    returnByValue: true,
    awaitPromise: true,
    userGesture: false,
  });
  if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
  return result.value;
}

// One automation command on the page's game; its JSON answer ({} before the game runs).
export async function command(page, line) {
  return evaluateUnprompted(page, `(() => {
    if (typeof Module === 'undefined' || !Module.calledRun) return {};
    return JSON.parse(Module.ccall('tovCommand', 'string', ['string'], [${JSON.stringify(line)}]));
  })()`);
}

// Where a point of the 480x320 stage is on the page: the stage fills the canvas as large as it
// fits, centred (letterboxed).
async function pageAt(page, x, y) {
  return page.evaluate(
    (stageX, stageY) => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      const scale = Math.min(r.width / 480, r.height / 320);
      return {
        x: r.left + (r.width - 480 * scale) / 2 + stageX * scale,
        y: r.top + (r.height - 320 * scale) / 2 + stageY * scale,
      };
    },
    x,
    y,
  );
}

// Clicks the centre of the named visible object that takes taps; false when there is none.
export async function tapObject(page, name) {
  const { objects = [] } = await command(page, 'objects');
  const shown = objects.filter((o) => o.name === name && o.tap);
  if (shown.length === 0) return false;
  const target = shown[shown.length - 1]; // the front-most
  const at = await pageAt(page, target.x, target.y);
  await page.mouse.click(at.x, at.y);
  return true;
}

// The page's game as a player (player.mjs): its state, taps by clicks, its records, and a pause
// of a few of its frames.
export function browserPlayer(page) {
  return {
    name: 'browser',
    state: async () => ({ ...(await command(page, 'inspect')), scene: (await command(page, 'scene')).scene }),
    tap: (name) => tapObject(page, name),
    records: async () => (await command(page, 'records')).records,
    idle: () => sleep(50),
  };
}
