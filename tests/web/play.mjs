// The browser build played as a phone plays it: headless Chromium at 720x1280 with touch, the
// site served by scripts/serve-web. The guard is steered with touch drags on the floating stick
// towards places read from the page's state (window.cellblock, app/web/web_state.h) through the
// first loop: the gate (the bus comes, its inmates pay), the rack (clothes), the queue (dressing),
// the first cells' buy zone and a cell's door (the inmates locked in). The sound must wait for
// the first touch and start with it (the music with it). Then the progress must
// survive a reload, and a reload with the server gone (the service worker's copy); the
// screenshot must show the level, not a black or blank page, and so must the page once a lost
// WebGL context is given back. A key and a mouse drag must steer the guard too. Last, a damaged
// save must be refused with a message on the page and left as it was, and a new game from there
// must keep it aside.
//
//   node tests/web/play.mjs [--site DIR] [--shot FILE] [--figures FILE]
//
// Prints the page's figures (time to the first frame, frames per second) and writes them as
// JSON with --figures. Exits non-zero naming the step that failed. CHROMIUM names the browser
// (default: chromium on PATH).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'app/web/package.json'));
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(root, 'build/web/site')));
const shotFile = path.resolve(option('--shot', path.join(root, 'build/web/play-test.png')));
const figuresFile = option('--figures', '');

const kWidth = 720;
const kHeight = 1280;
// Where a thumb lands to grab the stick (the lower part of the screen), and how far it drags:
// the stick's radius is 150 reference pixels of 1080 wide, 100 CSS pixels here.
const kStick = {x: kWidth / 2, y: kHeight * 0.72};
const kStickRadius = 100;
const kArrive = 0.45;  // [m] close enough to a place
const kGuardSpeed = 10;  // [m/s] the guard at full deflection, about
const kOnPad = 0.8;    // [m] well inside a buy zone's or a cell door's pad (2.6 x 2.2, 3 x 1.8 m)

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(step, detail) {
  throw new Error(`${step}: ${detail}`);
}

// CHROMIUM, else the first chromium on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  fail('the browser', 'no chromium on PATH (scripts/setup installs it); or set CHROMIUM');
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// scripts/serve-web on a free port; resolves once it says its address.
async function serve(port) {
  const server = spawn(path.join(root, 'scripts/serve-web'),
                       ['--dir', site, '--port', String(port), '--quiet'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  await new Promise((resolve, reject) => {
    server.on('exit', (code) => reject(new Error(`serve-web stopped (${code})`)));
    server.stdout.on('data', (d) => { if (String(d).includes('127.0.0.1')) resolve(); });
  });
  return server;
}

async function stop(server) {
  if (server.exitCode !== null) return;
  const gone = new Promise((resolve) => server.on('exit', resolve));
  server.kill('SIGTERM');
  await gone;
}

const state = (page) => page.evaluate(() => window.cellblock.state());

// Waits until `test(state)` holds, reading the state every 100 ms, for up to `seconds` of real
// time; fails naming `step` with the last state.
async function until(page, step, seconds, test) {
  const end = Date.now() + seconds * 1000;
  let s = null;
  while (Date.now() < end) {
    s = await page.evaluate(() => window.cellblock && window.cellblock.state());
    if (s && test(s)) return s;
    await sleep(100);
  }
  fail(step, `not reached in ${seconds} s; the game said ${JSON.stringify(s)}`);
}

// Opens the page and waits for the first game frame.
async function open(page, url, step) {
  await page.goto(url, {waitUntil: 'load'});
  const s = await until(page, step, 60, (st) => st.frame > 0 && st.firstFrameMs !== null);
  const error = await page.$eval('#error', (e) => (e.hidden ? '' : e.textContent));
  if (error) fail(step, `the page says: ${error}`);
  return s;
}

// Drags the stick towards each point in turn and lets go at the last. The deflection is eased so
// that between two readings of the state the guard covers at most half of what is left, whatever
// the page's frame rate, so it stops on the point instead of swinging round it. The last point
// counts as reached within `arrive` metres (a zone's pad is wider than a point). A guard that
// comes no nearer for 3 s of game time, or a walk longer than a minute, fails the step.
async function walk(page, step, points, arrive = kArrive) {
  await page.touchscreen.touchStart(kStick.x, kStick.y);
  const giveUp = Date.now() + 60000;
  for (const [n, [tx, tz]] of points.entries()) {
    const near = n === points.length - 1 ? arrive : kArrive;
    let best = Infinity;
    let bestAt = -1;
    let last = -1;
    for (;;) {
      const {guard, time} = await state(page);
      const dx = tx - guard.x;
      const dz = tz - guard.z;
      const d = Math.hypot(dx, dz);
      if (d < near) break;
      if (d < best - 0.05 || bestAt < 0) {
        best = d;
        bestAt = time;
      } else if (time - bestAt > 3 || Date.now() > giveUp) {
        await page.touchscreen.touchEnd();
        fail(step, `the guard got stuck ${d.toFixed(2)} m from [${tx}, ${tz}] at ` +
                   `[${guard.x.toFixed(2)}, ${guard.z.toFixed(2)}]`);
      }
      const since = last < 0 ? 1 / 60 : Math.max(time - last, 1 / 60);
      last = time;
      const push = Math.min(Math.max(d / (2 * kGuardSpeed * since), 0.15), 1) * kStickRadius;
      // Up on the screen is +Z in the level, right is +X.
      await page.touchscreen.touchMove(kStick.x + (dx / d) * push, kStick.y - (dz / d) * push);
      await sleep(25);
    }
  }
  await page.touchscreen.touchEnd();
}

async function place(page, objectPath) {
  const p = await page.evaluate((at) => window.cellblock.position(at), objectPath);
  if (!p) fail('the level', `it has no ${objectPath}`);
  return [p[0], p[2]];
}

// The screenshot through the browser's own PNG decoder: how much of it is lit and how varied.
async function judge(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const px = ctx.getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    let sum = 0;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4) {
      const l = 0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2];
      sum += l;
      if (l > 40) ++lit;
      colours.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | px[i + 2] >> 4);
    }
    const n = px.length / 4;
    return {width: c.width, height: c.height, lit: lit / n, mean: sum / n, colours: colours.size};
  }, png.toString('base64'));
}

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html')))
    fail('the site', `${site} has no index.html: run scripts/build-web`);
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cellblock-web-'));
  let server = await serve(port);
  let browser = null;
  const started = Date.now();
  try {
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      userDataDir: profile,
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
             '--ignore-gpu-blocklist', '--autoplay-policy=user-gesture-required',
             `--window-size=${kWidth},${kHeight}`],
    });
    const page = await browser.newPage();
    const logs = [];
    page.on('console', (m) => logs.push(m.text()));
    page.on('pageerror', (e) => logs.push(`page error: ${e.message}`));
    await page.setViewport({width: kWidth, height: kHeight, deviceScaleFactor: 1, isMobile: true,
                            hasTouch: true});
    try {
      await play(page, url, async () => {
        await stop(server);
        server = null;
      });
    } catch (e) {
      console.error(logs.slice(-30).join('\n'));
      throw e;
    }
  } finally {
    if (browser) await browser.close();
    if (server) await stop(server);
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(`web test: passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

async function play(page, url, stopServer) {
  const first = await open(page, url, 'the first load');
  const figures = {firstFrameMs: Math.round(first.firstFrameMs), frames: []};
  // Frames per second and the real time a drawn frame spends stepping the game and issuing its
  // GL calls, as the page measured them over the last second.
  const sample = (phase, st) => figures.frames.push(
      {phase, fps: +st.fps.toFixed(1), stepMs: +st.stepMs.toFixed(2), drawMs: +st.drawMs.toFixed(2)});
  if (first.cash !== 0 || first.cells !== 0)
    fail('the first load', `a fresh browser should start a new game: ${JSON.stringify(first)}`);
  const canvas = await page.$eval('#canvas', (c) => [c.width, c.height]);
  if (canvas[0] !== kWidth || canvas[1] !== kHeight)
    fail('the first load', `the canvas draws ${canvas} pixels, not the page's ${kWidth}x${kHeight}`);

  const silent = await page.evaluate(() => Module.cbAudio.ctx);
  if (silent) fail('the sound', 'the page made its audio before anybody touched it');
  // The gate calls the bus; its two inmates step out and pay the fee.
  await walk(page, 'to the gate', [await place(page, '/Gate')]);
  // The first touch started the sound, and the music that was waiting for it.
  const audio = await page.evaluate(() => ({
    state: Module.cbAudio.ctx && Module.cbAudio.ctx.state,
    playing: Object.values(Module.cbAudio.loops).filter((l) => l.node).length,
  }));
  if (audio.state !== 'running' || audio.playing < 1)
    fail('the sound', `no sound after the first touch: ${JSON.stringify(audio)}`);
  let s = await until(page, 'the bus at the gate', 20, (st) => st.inmates.length >= 2);
  s = await until(page, 'the gate fee', 10,
                  (st) => st.cash > first.cash && st.savedCash === st.cash);
  const paid = s.cash;
  sample('at the gate', s);

  await walk(page, 'to the rack', [await place(page, '/Rack/Stand')]);
  await until(page, 'the clothes', 10, (st) => st.guard.clothes >= 2);

  await walk(page, 'to the queue', [await place(page, '/Queue/Spot0')]);
  await walk(page, 'along the queue', [await place(page, '/Queue/Spot1')]);
  s = await until(page, 'the dressing', 10,
                  (st) => st.inmates.filter((i) => i.dressed).length >= 2);
  sample('at the queue', s);

  // Round the rack and the queue, as the walkable mesh's path goes.
  await walk(page, 'to the cells',
             [[-12, -16.5], [-19, -10.3], await place(page, '/CellBlockAZone/BuyZone')],
             kOnPad);
  s = await until(page, 'buying the first cells', 15, (st) => st.cells >= 1);
  await walk(page, 'to the cell door', [await place(page, '/CellBlockA/Cells/Cell1/DoorZone')],
             kOnPad);
  s = await until(page, 'locking the inmates in', 15, (st) => st.jailed >= 2);
  s = await until(page, 'the balance settled', 10, (st) => st.savedCash === st.cash);
  sample('at the cells', s);
  if (!(s.cash < paid)) fail('buying the first cells', `the cash did not go down: ${s.cash}`);
  const played = s;

  const shot = await page.screenshot({type: 'png', path: shotFile});
  const look = await judge(page, Buffer.from(shot));
  figures.screenshot = look;
  if (look.width !== kWidth || look.lit < 0.3 || look.colours < 40)
    fail('the screenshot', `it does not show the level: ${JSON.stringify(look)} (${shotFile})`);

  // A phone may take the GPU back from the page; when it returns the context, the game is drawn
  // again as it stands.
  await page.evaluate(() => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    window.cbLoseContext = gl.getExtension('WEBGL_lose_context');
    window.cbLoseContext.loseContext();
  });
  await sleep(500);
  await page.evaluate(() => window.cbLoseContext.restoreContext());
  await sleep(1500);
  const back = await judge(page, Buffer.from(await page.screenshot({type: 'png'})));
  if (back.lit < 0.3 || back.colours < 40)
    fail('the context given back', `the level is not drawn again: ${JSON.stringify(back)}`);

  // The progress is the browser's: a reload plays on from it.
  for (const [step, before] of [['the reload', null], ['the reload offline', stopServer]]) {
    if (before) {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await before();
    }
    const again = await open(page, url, step);
    // The bought cells come back with their inmates in them.
    const kept = await until(page, step, 15,
                             (st) => st.cells >= played.cells && st.jailed >= played.jailed);
    if (again.savedCash !== played.cash || kept.cash !== played.cash)
      fail(step, `the progress was not kept: before ${JSON.stringify(played)}, after ` +
                 JSON.stringify(kept));
  }
  // A computer's hands steer too: D (by its place on the keyboard) to the right, then a mouse
  // drag on the stick downwards.
  const start = (await state(page)).guard;
  await page.keyboard.down('KeyD');
  await until(page, 'the D key', 5, (st) => st.guard.x > start.x + 1);
  await page.keyboard.up('KeyD');
  const keyed = (await state(page)).guard;
  await page.mouse.move(kStick.x, kStick.y);
  await page.mouse.down();
  await page.mouse.move(kStick.x, kStick.y + kStickRadius, {steps: 4});
  await until(page, 'the mouse drag', 5, (st) => st.guard.z < keyed.z - 1);
  await page.mouse.up();

  // Standing, with the test not asking anything for a few seconds: the page's own pace.
  await sleep(3000);
  sample('standing after the reloads', await state(page));

  // A damaged save is refused with a message on the page, and left as it was.
  const damaged = await page.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => k.endsWith('/cellblock.db'));
    if (key) localStorage.setItem(key, btoa('not a saved game, but the player may want it back'));
    return key && localStorage.getItem(key);
  });
  if (!damaged) fail('the damaged save', 'the page keeps no save in localStorage');
  await page.reload({waitUntil: 'load'});
  await page.waitForSelector('#error:not([hidden])', {timeout: 30000})
      .catch(() => fail('the damaged save', 'the page said nothing about it'));
  const said = await page.$eval('#error', (e) => e.textContent);
  const kept = await page.evaluate(() => Object.entries(localStorage)
      .find(([k]) => k.endsWith('/cellblock.db'))[1]);
  if (!/saved game/.test(said) || kept !== damaged)
    fail('the damaged save', `said "${said}"; the save ${kept === damaged ? 'kept' : 'changed'}`);
  await page.screenshot({path: shotFile.replace(/\.png$/, '-damaged-save.png')});
  console.log(`web test: a damaged save: the page says "${said}"`);
  // A new game from there starts fresh and keeps the damaged bytes aside.
  await page.click('#new-game');
  const fresh = await until(page, 'a new game beside the damaged save', 30,
                            (st) => st.frame > 0 && st.firstFrameMs !== null);
  const aside = await page.evaluate(() => Object.entries(localStorage)
      .filter(([k]) => k.startsWith('cellblock-refused-')).map(([, v]) => v));
  if (fresh.cash !== 0 || fresh.cells !== 0 || !aside.includes(damaged))
    fail('a new game beside the damaged save', `${JSON.stringify(fresh)}; kept ${aside.length}`);
  console.log(`web test: first frame after ${figures.firstFrameMs} ms; cash ${first.cash} -> ` +
              `${paid} -> ${played.cash}; screenshot ${shotFile}`);
  for (const f of figures.frames)
    console.log(`web test: ${f.phase}: ${f.fps} frames/s, ${f.stepMs} ms stepping and ` +
                `${f.drawMs} ms drawing per frame`);
  if (figuresFile) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
}

main().catch((e) => {
  console.error(`web test: ${e.message}`);
  process.exit(1);
});
