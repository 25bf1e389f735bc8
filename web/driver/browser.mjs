// Headless chromium driven over the DevTools protocol, and a static file server on loopback,
// for the web build's checks. A wasm page draws only after it starts, so a check waits for a
// condition the page sets rather than for a fixed time.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { serveFolder } from './serve_folder.mjs';

export { serveFolder };

// The browser named by TOV_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  if (process.env.TOV_CHROMIUM) return process.env.TOV_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium found: install Debian\'s chromium or set TOV_CHROMIUM');
}

// A headless browser with a new, empty profile of its own (removed by close()).
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tov-chromium-'));
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // The page's sound starts without a tap, as it would after the player's first tap.
    '--autoplay-policy=no-user-gesture-required',
  ];
  // Chromium refuses to start as root with its sandbox; players are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
    // Pop-ups are blocked as in a player's browser; puppeteer would let them all through.
    ignoreDefaultArgs: ['--disable-popup-blocking'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Collects what the page printed and threw, to show when a check fails.
export function recordConsole(page) {
  const lines = [];
  page.on('console', (message) => lines.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
  return lines;
}

// Checks printed as they are made; finish() shows the page's console when one failed and ends
// the process with the outcome.
export function checkList(name) {
  const failures = [];
  return {
    check(ok, what) {
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
      if (!ok) failures.push(what);
    },
    finish(consoleLines) {
      if (failures.length > 0) {
        console.log(consoleLines.join('\n'));
        console.log(`${failures.length} check(s) failed`);
        process.exit(1);
      }
      console.log(`${name}: all checks passed`);
    },
  };
}

// Serves `folder` (with `replaced` files, see serveFolder), opens a page of the given size in a
// fresh browser and runs body(page, url, lines) on it (`lines`: what the page printed and threw
// so far); closes everything after. Resolves to those lines.
export async function withPage(folder, viewport, body, replaced = {}) {
  const server = await serveFolder(folder, 0, replaced);
  const { browser, close } = await launchBrowser();
  let lines = [];
  try {
    const page = await browser.newPage();
    lines = recordConsole(page);
    await page.setViewport(viewport);
    await body(page, server.url, lines);
  } finally {
    await close();
    await server.close();
  }
  return lines;
}
