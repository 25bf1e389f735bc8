// The results' photo share in the web build's page, against a stand-in for the social network's
// Graph API on loopback (another origin, so the browser's CORS rules apply as they do to the
// real one). The page is opened the way the network's browser login returns to it, with the
// player's token in its fragment; the site's social.json names the stand-in. A real click on
// Share must post the capture through the browser's fetch (the token only in the bearer header,
// no cookie or referrer), then tell "Image posted!"; a refusing network must end in the failure
// alert. A screenshot of the posted alert and the picture posted go into SHOTS_DIR.
// Usage: node photo-share.mjs SITE_DIR SHOTS_DIR
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { checkList, withPage } from './browser.mjs';
import { browserPlayer, command, waitFor } from './page_game.mjs';
import { tapWhenOpen, until } from './player.mjs';

const [folder, shots] = process.argv.slice(2);
if (!folder || !shots) {
  console.error('usage: node photo-share.mjs SITE_DIR SHOTS_DIR');
  process.exit(2);
}
fs.mkdirSync(shots, { recursive: true });

const token = 'EAAB-browser-secret-5d1c';
const appId = '4242';
const posted = 'Image posted!';
const failed = 'Something went wrong, try again!';
const { check, finish } = checkList('photo share');

// The stand-in: answers CORS preflights as the Graph API does, records every other request
// whole, and answers it with `answer.status`.
function startGraph() {
  const requests = [];
  const answer = { status: 200 };
  const cors = { 'Access-Control-Allow-Origin': '*' };
  const server = http.createServer((request, response) => {
    if (request.method === 'OPTIONS') {
      response.writeHead(204, {
        ...cors,
        'Access-Control-Allow-Methods': 'GET, POST',
        'Access-Control-Allow-Headers': request.headers['access-control-request-headers'] ?? '',
      }).end();
      return;
    }
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      requests.push({ method: request.method, url: request.url, headers: request.headers, body: Buffer.concat(chunks) });
      const ok = answer.status < 300;
      const body = ok ? { id: String(requests.length) } : { error: { message: 'refused by the check' } };
      response.writeHead(answer.status, { ...cors, 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}`, requests, answer,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// The fields of a multipart/form-data body: { name: { filename, type, content (Buffer) } }.
function formFields(request) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(request.headers['content-type'] ?? '');
  if (!boundary) return {};
  const marker = Buffer.from(`--${boundary[1] ?? boundary[2]}`);
  const fields = {};
  let at = request.body.indexOf(marker);
  while (at >= 0) {
    const start = at + marker.length;
    if (request.body.subarray(start, start + 2).toString() === '--') break;
    const next = request.body.indexOf(marker, start);
    if (next < 0) break;
    const part = request.body.subarray(start + 2, next - 2); // after CRLF, before CRLF
    const split = part.indexOf('\r\n\r\n');
    const head = part.subarray(0, split).toString();
    const name = /name="([^"]*)"/.exec(head)?.[1];
    if (name !== undefined) {
      fields[name] = {
        filename: /filename="([^"]*)"/.exec(head)?.[1],
        type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1],
        content: part.subarray(split + 4),
      };
    }
    at = next;
  }
  return fields;
}

// Width and height from a PNG's header, or null when the bytes are no PNG.
function pngSize(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes || bytes.length < 24 || !bytes.subarray(0, 8).equals(signature)) return null;
  if (bytes.subarray(12, 16).toString() !== 'IHDR') return null;
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

const alertMessages = async (page) => ((await command(page, 'alerts')).alerts ?? []).map((a) => a.message);

// The results of a single battle, ready for taps, with the Share button on them.
async function openResults(page, player) {
  const fields = { gamemode: 'Single Battle', difficulty: 2, stage: 4, combatScore: 612,
    spellScore: 250, comboScore: 5, techniqueScore: 301 };
  for (const [name, value] of Object.entries(fields)) await command(page, `set ${name} ${JSON.stringify(value)}`);
  await command(page, 'goto sprankscr');
  await until(player, (s) => s.scene === 'sprankscr' && s.turnState === 'on', 'the results counted up', 60000);
}

const graph = await startGraph();
let lines = [];
try {
  const settings = JSON.stringify({ appId, apiBase: graph.url });
  lines = await withPage(folder, { width: 960, height: 640 }, async (page, url, printed) => {
    try {
      await page.goto(`${url}/index.html#access_token=${token}`);
      const player = browserPlayer(page);
      await until(player, (s) => s.scene === 'titlescreen' && s.turnState === 'on', 'the title', 60000);
      check(!page.url().includes(token), `the token left the page's address at once (${page.url()})`);
      const inEnvironment = await page.evaluate(() => typeof ENV === 'undefined' || 'TOV_FB_ACCESS_TOKEN' in ENV);
      check(!inEnvironment, 'and the game\'s environment once the game had read it');
      await openResults(page, player);

      await tapWhenOpen(player, 'sprankscr', 'shareButton');
      const shown = await waitFor(async () => {
        const messages = await alertMessages(page);
        return messages.length > 0 ? messages : null;
      }, 'an alert after Share', 30000).catch(() => []);
      check(shown.length === 1 && shown[0] === posted, `a click on Share ends in "${posted}" (${JSON.stringify(shown)})`);
      await page.screenshot({ path: path.join(shots, 'posted.png') });

      const posts = graph.requests.filter((r) => r.method === 'POST');
      check(graph.requests.length === 1 && posts.length === 1, `one request reached the network (${graph.requests.length})`);
      const post = posts[0] ?? { headers: {}, body: Buffer.alloc(0), url: '' };
      check(post.url === '/me/photos', `it is a POST to /me/photos (${post.url})`);
      check(post.headers.authorization === `Bearer ${token}`, 'the token travels in the bearer header');
      check(!post.url.includes(token) && !post.body.includes(token), 'and nowhere else in the request');
      check(!post.headers.cookie && !post.headers.referer, 'no cookie or referrer goes with it');
      check(post.headers.origin === url, `the browser sent it as the page's origin (${post.headers.origin})`);
      const fields = formFields(post);
      check(/^multipart\/form-data/.test(post.headers['content-type'] ?? ''), 'the form is multipart');
      check(JSON.stringify(Object.keys(fields).sort()) === '["message","privacy","source","tags"]',
        `the form has the four fields (${Object.keys(fields).join(', ')})`);
      check(fields.message?.content.toString() === '1 Player Single Battle score from Tides of Valor - Clash of the Mystics.',
        `the message names what is shared (${fields.message?.content})`);
      check(fields.privacy?.content.toString() === '{"value":"EVERYONE"}', 'the post is public');
      check(fields.tags?.content.toString() === appId, 'the picture is tagged with the application id');
      const size = pngSize(fields.source?.content);
      if (size) fs.writeFileSync(path.join(shots, 'posted-picture.png'), fields.source.content);
      check(fields.source?.filename === 'tovss.png' && fields.source?.type === 'image/png',
        `the picture is tovss.png as image/png (${fields.source?.filename}, ${fields.source?.type})`);
      check(size && size.width === 480 && size.height === 320,
        `the picture is a PNG of the stage (${JSON.stringify(size)}, ${fields.source?.content.length} bytes)`);

      // A network that refuses: the failure alert, and nothing else is sent.
      await command(page, 'alert OK');
      graph.answer.status = 500;
      await tapWhenOpen(player, 'sprankscr', 'shareButton');
      const refused = await waitFor(async () => {
        const messages = await alertMessages(page);
        return messages.length > 0 ? messages : null;
      }, 'an alert after the refused Share', 30000).catch(() => []);
      check(refused.length === 1 && refused[0] === failed, `a refused post ends in "${failed}" (${JSON.stringify(refused)})`);
      check(graph.requests.length === 2, `the refused post was one more request (${graph.requests.length})`);
      check(!printed.some((line) => line.includes(token)), 'the token never reached the console');
    } catch (error) {
      check(false, error.message);
    }
  }, { 'social.json': settings });
} finally {
  await graph.close();
}
finish(lines);
