// Serves the web build's page on 127.0.0.1 until stopped (./tov web).
// Usage: node serve.mjs SITE_DIR [PORT]   (PORT taken: a free one)
import { serveFolder } from './driver/serve_folder.mjs';

const [folder, port = '8080'] = process.argv.slice(2);
if (!folder || !/^\d+$/.test(port) || Number(port) > 65535) {
  console.error('usage: node serve.mjs SITE_DIR [PORT]');
  process.exit(2);
}
const { url } = await serveFolder(folder, Number(port));
console.log(`tov: open ${url}/ in a browser (Ctrl-C stops the page; the relay keeps running)`);
