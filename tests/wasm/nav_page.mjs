// Runs tests/wasm/nav_page.cpp in headless Chromium: a page served on 127.0.0.1 with the program
// and the navigation module laid out as scripts/build-web lays out the site (nav/ beside the
// page), so the browser's side of the loader (platform/nav/web/nav_pre.js) and the bridge run as
// they do in the game. Prints the page's verdict; exit 1 when it is not "ok ..." (an error on the
// page's console counts against it).
//   node tests/wasm/nav_page.mjs      (from the checkout's root, after scripts/build-web)
import fs from 'fs';
import http from 'http';
import path from 'path';
import { createRequire } from 'module';

const root = process.cwd();
const require = createRequire(path.join(root, 'app/web/package.json'));
const puppeteer = require('puppeteer-core');
const files = {
  '/index.html': Buffer.from('<!doctype html><title>loading</title><script src="nav_page.js"></script>'),
  '/nav_page.js': fs.readFileSync(path.join(root, 'build/web/tests/wasm/nav_page.js')),
  '/nav_page.wasm': fs.readFileSync(path.join(root, 'build/web/tests/wasm/nav_page.wasm')),
};
const dist = path.join(root, 'app/web/node_modules/@recast-navigation/wasm/dist');
for (const f of ['recast-navigation.wasm.js', 'recast-navigation.wasm.wasm']) {
  files['/nav/' + f] = fs.readFileSync(path.join(dist, f));
}
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const body = files[req.url.split('?')[0]];
  if (req.url === '/favicon.ico') {
    res.writeHead(204).end();
    return;
  }
  if (!body) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(req.url)] || 'application/octet-stream' });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
let verdict = 'no verdict';
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => document.title !== 'loading', { timeout: 30000 }).catch(() => {});
  verdict = await page.title();
  if (errors.length) verdict = 'page errors: ' + errors.join('; ') + ' (' + verdict + ')';
} finally {
  await browser.close();
  server.close();
}
console.log('nav page: ' + verdict);
process.exit(verdict.startsWith('ok') ? 0 : 1);
