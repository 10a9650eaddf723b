// The web build on the two browser engines besides Chromium: Firefox ESR (WebDriver BiDi
// through puppeteer-core) and WebKitGTK's MiniBrowser (WebKitWebDriver through
// selenium-webdriver), both with a window on a private Xvfb screen. Serves build-web/out on
// 127.0.0.1 and plays one short game in each: WebGL 2, a lit title screen, frames going on,
// Enter starting a game, keys firing and steering, the score table kept over a reload, and
// no uncaught error. Reads the game through orvex_debug_state().
//
//   node engines.test.mjs [dir]     dir defaults to ../../build-web/out
//   ORVEX_ENGINES=firefox,webkit    which engines to run (both by default)
//   ORVEX_ENGINE_TIMEOUT=60         seconds one engine may take, start-up included
// Exits non-zero when a check fails or an engine runs out of time.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, '../../build-web/out'));
const engines = (process.env.ORVEX_ENGINES || 'firefox,webkit').split(',').filter(Boolean);
const engineTimeoutMs = Number(process.env.ORVEX_ENGINE_TIMEOUT || 60) * 1000;
const firefoxPath = process.env.ORVEX_FIREFOX || '/usr/bin/firefox-esr';
const miniBrowserPath = process.env.ORVEX_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const ScoresKey = 'orvex.scores.v1';
const State = { Title: 0, Playing: 1, Paused: 2, GameOver: 3 };
const KeyboardMouse = 1;
const screensDir = path.resolve(root, '..', 'screens');

// ---------------------------------------------------------------- static server

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.png': 'image/png',
};

// WebKitWebDriver can neither run a script before the page's own nor hand over the console,
// so the server puts an error recorder first in the page, the same for both engines.
const recorder = `<script>
  window.orvexErrors = [];
  addEventListener('error', function (e) {
    var t = e.target;
    orvexErrors.push(t && t !== window ? 'could not load ' + (t.src || t.href || t.tagName)
                                       : 'uncaught ' + e.message + ' at ' + e.filename + ':' + e.lineno);
  }, true);
  addEventListener('unhandledrejection', function (e) { orvexErrors.push('unhandled rejection: ' + e.reason); });
  window.orvexWarnings = [];
  var orvexConsoleError = console.error, orvexConsoleWarn = console.warn;
  console.error = function () {
    orvexErrors.push('console.error: ' + Array.prototype.join.call(arguments, ' '));
    return orvexConsoleError.apply(console, arguments);
  };
  console.warn = function () {
    orvexWarnings.push(Array.prototype.join.call(arguments, ' '));
    return orvexConsoleWarn.apply(console, arguments);
  };
</script>`;

function serve(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store' };
    if (rel === 'index.html') {
      const html = fs.readFileSync(file, 'utf8');
      assert.ok(html.includes('<head>'), 'index.html has a <head> for the error recorder');
      res.writeHead(200, headers).end(html.replace('<head>', `<head>\n${recorder}`));
      return;
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---------------------------------------------------------------- screenshots

// The share of pixels brighter than near-black in an 8-bit RGB or RGBA PNG.
function litFraction(png) {
  assert.equal(png.toString('latin1', 1, 4), 'PNG', 'a PNG screenshot');
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < png.length;) {
    const len = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, color, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[color];
      assert.ok(depth === 8 && channels && interlace === 0,
                `PNG depth ${depth}, colour type ${color}, interlace ${interlace}`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  let prev = Buffer.alloc(stride), lit = 0;
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predict) & 255;
    }
    for (let i = 0; i < stride; i += channels) if (line[i] + line[i + 1] + line[i + 2] > 60) lit++;
    prev = line;
  }
  return lit / (width * height);
}

// ---------------------------------------------------------------- processes

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// An X server of its own: -displayfd picks a free display, so parallel runs do not collide.
function startXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
                  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  x.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let number = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${errors}`)), 10000);
    x.stdio[3].on('data', (d) => {
      number += d;
      if (number.includes('\n')) {
        clearTimeout(timer);
        resolve({ display: `:${number.trim()}`, stop: () => x.kill() });
      }
    });
    x.on('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${errors}`)));
  });
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, timeoutMs) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(100)) {
    const up = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); }).on('error', () => resolve(false));
    });
    if (up) return;
  }
  throw new Error(`nothing listens on port ${port} after ${timeoutMs} ms`);
}

// ---------------------------------------------------------------- engines
//
// Each engine is a small driver: goto, reload, run (a function in the page, its result as
// JSON), down/up (a key by its KeyboardEvent.code), screenshot (PNG), nativeErrors, close.
// A process it starts goes on `kills` at once, so a start that hangs leaves nothing behind.

async function firefox(display, kills) {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath, timeout: 30000,
    // Firefox without a display offers no WebGL 2 here; with a window on Xvfb it gets it from Mesa.
    headless: false, defaultViewport: null,
    env: { ...process.env, DISPLAY: display, MOZ_CRASHREPORTER_DISABLE: '1' },
    extraPrefsFirefox: { 'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false },
  });
  kills.push(() => browser.process()?.kill('SIGKILL'));
  const page = (await browser.pages())[0] || (await browser.newPage());
  const native = [];
  page.on('pageerror', (e) => native.push(`pageerror: ${e && e.message || e}`));
  page.on('console', (m) => { if (m.type() === 'error') native.push(`console: ${m.text()}`); });
  return {
    id: 'firefox', name: 'Firefox ESR', version: await browser.version(),
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    run: (fn, arg) => page.evaluate(fn, arg),
    down: (code) => page.keyboard.down(code),
    up: (code) => page.keyboard.up(code),
    screenshot: async () => Buffer.from(await page.screenshot()),
    nativeErrors: () => native,
    close: () => browser.close(),
  };
}

async function webkit(display, kills) {
  const { Builder, Key } = await import('selenium-webdriver');
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display };
  // Its own process group, so that killing it takes the MiniBrowser it started along.
  const server = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
                       { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  kills.push(() => { try { process.kill(-server.pid, 'SIGKILL'); } catch { /* gone already */ } });
  let serverLog = '';
  server.stderr.on('data', (d) => { serverLog += d; });
  let driver;
  try {
    await waitForPort(port, 10000);
    // A server given by URL: selenium's own manager, which could fetch drivers, never runs.
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation', '--enable-webgl=true'] },
    }).build();
  } catch (e) {
    throw new Error(`${e.message}\n${serverLog}`);
  }
  const keys = { Enter: Key.ENTER, Escape: Key.ESCAPE, ArrowRight: Key.ARROW_RIGHT };
  const key = (code) => keys[code] || code.replace(/^Key/, '').toLowerCase();
  const caps = await driver.getCapabilities();
  return {
    id: 'webkit', name: 'WebKitGTK MiniBrowser', version: caps.get('browserVersion'),
    goto: (url) => driver.get(url),
    reload: () => driver.navigate().refresh(),
    run: (fn, arg) => driver.executeScript(`return (${fn}).apply(null, arguments);`, arg),
    down: (code) => driver.actions({ async: true }).keyDown(key(code)).perform(),
    up: (code) => driver.actions({ async: true }).keyUp(key(code)).perform(),
    screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
    nativeErrors: () => [], // no console to read over WebDriver classic: the recorder in the page stands in
    close: () => driver.quit(),
  };
}

// ---------------------------------------------------------------- the checks

function pageState() {
  const shown = document.getElementById('orvex-error'); // the page's own report of a failed start
  if (shown) return { error: shown.textContent };
  if (typeof Module === 'undefined' || !Module.calledRun) return null; // not before the wasm is running
  const p = Module._orvex_debug_state();
  return p ? JSON.parse(Module.UTF8ToString(p)) : null;
}

async function waitFor(b, what, pred, timeoutMs = 20000) {
  let s = null;
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(50)) {
    s = await b.run(pageState);
    if (s && s.error) throw new Error(`the page says: ${s.error}`);
    if (s && pred(s)) return s;
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
}

async function press(b, code) {
  await b.down(code);
  await sleep(50);
  await b.up(code);
}

// The page's errors and warnings so far; a reload or navigation starts new lists.
async function pageLog(b) {
  return b.run(() => ({ errors: window.orvexErrors || ['the error recorder is missing'],
                        warnings: window.orvexWarnings || [] }));
}

// One short game in steps, each needing the ones before; every wait is on the game's own
// state, never on a fixed time alone. `g` carries what a step leaves to the next.
const steps = [
  ['starts on WebGL 2 with a lit title screen at the window size', async (b, g) => {
    // ?debug=enemies rings the ship with ten frozen enemies; firing right kills the one at (12, 0).
    await b.goto(`${g.baseUrl}/?debug=enemies`);
    const s = await waitFor(b, 'the title screen', (t) => t.state === State.Title && t.frames > 5);
    assert.deepEqual(s.scores, [], 'a fresh profile has no scores');
    assert.equal(s.mobile, false, 'a desktop browser is not taken for a phone');
    const css = await b.run(() => [innerWidth, innerHeight, devicePixelRatio]);
    assert.deepEqual([s.width, s.height], [Math.round(css[0] * css[2]), Math.round(css[1] * css[2])],
                     `drawable size for a ${css[0]}x${css[1]} window at ratio ${css[2]}`);
    g.gl = await b.run(() => {
      const c = document.getElementById('canvas').getContext('webgl2'); // null when the canvas holds a WebGL 1 context
      return c && { webgl2: c instanceof WebGL2RenderingContext, version: c.getParameter(c.VERSION),
                    renderer: c.getParameter(c.RENDERER) };
    });
    assert.ok(g.gl && g.gl.webgl2 && /^WebGL 2/.test(g.gl.version), `the canvas holds ${JSON.stringify(g.gl)}`);
    const shot = await b.screenshot();
    fs.mkdirSync(screensDir, { recursive: true });
    fs.writeFileSync(path.join(screensDir, `${b.id}-title.png`), shot);
    g.lit = litFraction(shot);
    assert.ok(g.lit > 0.01, `only ${(g.lit * 100).toFixed(2)}% of the title screen is lit`);
  }],
  ['its frames advance', async (b, g) => {
    const a = await b.run(pageState);
    const t0 = Date.now();
    const c = await waitFor(b, 'frames to advance', (s) => s.frames > a.frames + 20 && s.stateTime > a.stateTime);
    const fps = (c.frames - a.frames) / ((Date.now() - t0) / 1000);
    g.notes.push(`${g.gl.version} on ${g.gl.renderer}; title at ${c.width}x${c.height}, about ${fps.toFixed(1)} fps, ` +
                 `${(g.lit * 100).toFixed(1)}% lit`);
  }],
  ['Enter starts a game, the arrows fire and W flies the ship up', async (b, g) => {
    await waitFor(b, 'the title to accept input', (s) => s.stateTime > 0.5);
    await press(b, 'Enter');
    const game = await waitFor(b, 'a game after Enter', (s) => s.state === State.Playing);
    assert.equal(game.scheme, KeyboardMouse);
    await b.down('ArrowRight');
    g.kill = await waitFor(b, 'a kill by firing right', (s) => s.score > 0).finally(() => b.up('ArrowRight'));
    await b.down('KeyW');
    const from = g.kill.ship;
    const moved = await waitFor(b, 'the ship to fly up', (s) => s.ship[1] > from[1] + 2, 5000)
      .finally(() => b.up('KeyW'));
    assert.ok(Math.abs(moved.ship[0] - from[0]) < 1, `W flies straight up: ${from} to ${moved.ship}`);
    assert.equal(moved.state, State.Playing);
  }],
  ['the score of a quit game is stored and survives a reload', async (b, g) => {
    await press(b, 'Escape');
    await waitFor(b, 'the pause', (s) => s.state === State.Paused && s.stateTime > 0.3);
    await press(b, 'KeyQ');
    const quit = await waitFor(b, 'the title after quitting', (s) => s.state === State.Title);
    assert.equal(quit.scores.length, 1, `scores after one game: ${quit.scores}`);
    assert.ok(quit.scores[0] >= g.kill.score, `${quit.scores} after a score of ${g.kill.score}`);
    assert.equal(await b.run((key) => localStorage.getItem(key), ScoresKey), String(quit.scores[0]));
    g.logs.push(await pageLog(b));
    await b.reload();
    const again = await waitFor(b, 'the title after a reload', (s) => s.state === State.Title && s.frames > 5);
    assert.deepEqual(again.scores, quit.scores, 'the score table survives a reload');
  }],
  ['no uncaught error on the page', async (b, g) => {
    g.logs.push(await pageLog(b));
    for (const w of new Set(g.logs.flatMap((l) => l.warnings))) g.notes.push(`the page warned: ${w}`);
    assert.deepEqual([...g.logs.flatMap((l) => l.errors), ...b.nativeErrors()], []);
  }],
];

// Resolves with the promise, or rejects once `ms` have passed.
function bounded(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} ran out of its ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

const indent = (err) => String(err && err.stack || err).split('\n').join('\n      ');

// Runs the steps on one engine within engineTimeoutMs; returns whether all passed. The
// engine's processes go on `kills` and are stopped before it returns.
async function runEngine(id, start, display, baseUrl, kills) {
  const t0 = Date.now();
  const mine = kills.length;
  const g = { baseUrl, notes: [], logs: [] };
  let b = null, done = -1, ok = true, over = false;
  const started = start(display, kills);
  const run = (async () => {
    b = await started;
    g.notes.unshift(`${b.name} ${b.version}, started in ${Date.now() - t0} ms`);
    for (done = 0; done < steps.length && !over; done++) {
      const t = Date.now();
      await steps[done][1](b, g);
      if (!over) console.log(`ok    ${id}: ${steps[done][0]} (${Date.now() - t} ms)`);
    }
  })();
  try {
    await bounded(run, engineTimeoutMs, id);
  } catch (err) {
    ok = false;
    console.log(`FAIL  ${id}: ${done < 0 ? 'the browser starts' : steps[done][0]}\n      ${indent(err)}`);
    for (const [name] of steps.slice(done + 1)) console.log(`skip  ${id}: ${name}`);
  } finally {
    over = true;
    run.catch(() => {}); // a timed-out run may still fail later, once its browser is gone
    if (!b) {
      while (kills.length > mine) kills.pop()(); // a driver server that never answered
      // A browser still starting is closed once it is up: puppeteer gives up by itself after 30 s.
      b = await bounded(started, 35000, `${id}'s start`).catch(() => null);
    }
    if (b) await bounded(b.close(), 10000, `closing ${id}`).catch((err) => console.log(`      ${err.message}`));
    while (kills.length > mine) kills.pop()();
  }
  for (const n of g.notes) console.log(`note  ${id}: ${n}`);
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${id}: ${ok ? 'all steps' : 'failed'} in ${Date.now() - t0} ms`);
  return ok;
}

// ---------------------------------------------------------------- run

const starters = { firefox, webkit };
for (const e of engines) assert.ok(starters[e], `unknown engine ${e}; known: ${Object.keys(starters)}`);
const kills = [];
// An outer time-out's SIGTERM must not leave a browser or X server behind.
for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => {
    console.log(`engines: ${sig}, stopping the browsers`);
    while (kills.length) kills.pop()();
    process.exit(1);
  });
}
const server = await serve(root);
const baseUrl = `http://127.0.0.1:${server.address().port}`;
let failed = 0;
try {
  const xvfb = await startXvfb();
  kills.push(xvfb.stop);
  for (const e of engines) if (!await runEngine(e, starters[e], xvfb.display, baseUrl, kills)) failed++;
} finally {
  while (kills.length) kills.pop()();
  server.close();
  server.closeAllConnections();
}
console.log(failed ? `${failed} of ${engines.length} engines failed` : `all ${engines.length} engines passed`);
process.exit(failed ? 1 : 0);
