// Browser tests of the web build: serves build-web/out on 127.0.0.1, opens it in
// Debian's headless Chromium (WebGL 2 on SwiftShader) and plays it through real
// key, touch and gamepad events. Reads the game through orvex_debug_state().
//
//   node web.test.mjs [dir]     dir defaults to ../../build-web/out
//   ORVEX_WEB_ONLY=text         runs only the checks whose name contains the text
// Exits non-zero when a check fails. Prints the title screen's frame rate and the size of
// the first download.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { appChecks } from './app.test.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, '../../build-web/out'));
const browserPath = process.env.ORVEX_CHROMIUM || '/usr/lib/chromium/chromium';
const ScoresKey = 'orvex.scores.v1';
const State = { Title: 0, Playing: 1, Paused: 2, GameOver: 3, Options: 4, Replay: 5 };
const Scheme = { Gamepad: 0, KeyboardMouse: 1, Touch: 2 };

// ---------------------------------------------------------------- static server

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.png': 'image/png',
};

function serve(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---------------------------------------------------------------- page helpers

async function debugState(page) {
  return page.evaluate(() => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null; // not before the wasm is running
    const p = Module._orvex_debug_state();
    return p ? JSON.parse(Module.UTF8ToString(p)) : null;
  });
}

async function waitFor(page, what, pred, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let s = null;
  while (Date.now() < end) {
    s = await debugState(page);
    if (s && pred(s)) return s;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
}

// Collects the console lines and page errors of one page.
function watch(page) {
  const log = { lines: [], errors: [] };
  page.on('console', (m) => log.lines.push(m.text()));
  page.on('pageerror', (e) => log.errors.push(String(e)));
  return log;
}

async function openAt(context, url) {
  const page = await context.newPage();
  const log = watch(page);
  await page.goto(url);
  await waitFor(page, 'the title screen', (s) => s.state === State.Title && s.frames > 5);
  return { page, log };
}

const open = (context, query = '') => openAt(context, `${baseUrl}/${query}`);

// Pixels brighter than near-black in a screenshot, decoded by the page itself.
async function litFraction(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 60) lit++;
    return lit / (c.width * c.height);
  }, png);
}

// A touch event made in the page: `changed` and `down` are {id, x, y} in CSS pixels.
async function touchEvent(page, type, changed, down) {
  await page.evaluate(({ type, changed, down }) => {
    const canvas = document.getElementById('canvas');
    const touch = (p) => new Touch({ identifier: p.id, target: canvas, clientX: p.x, clientY: p.y });
    canvas.dispatchEvent(new TouchEvent(type, {
      bubbles: true, cancelable: true, changedTouches: changed.map(touch), touches: down.map(touch),
      targetTouches: down.map(touch) }));
  }, { type, changed, down });
}

// The most HUD lines over one blink cycle of the start prompt.
async function maxHudLines(page) {
  let most = 0;
  for (let i = 0; i < 14; i++) {
    most = Math.max(most, (await debugState(page)).hudLines);
    await page.waitForTimeout(100);
  }
  return most;
}

// With debug=enemies the ring of ten frozen enemies surrounds the ship; firing right
// kills the one at (12, 0). Pausing and quitting submits the score.
async function scoreAndQuit(page) {
  await waitFor(page, 'the title to accept input', (s) => s.stateTime > 0.5);
  await page.keyboard.press('Enter');
  await waitFor(page, 'a game', (s) => s.state === State.Playing);
  await page.keyboard.down('ArrowRight');
  const playing = await waitFor(page, 'a kill', (s) => s.score > 0);
  await page.keyboard.up('ArrowRight');
  assert.equal(playing.state, State.Playing);
  await page.keyboard.press('Escape');
  await waitFor(page, 'the pause', (s) => s.state === State.Paused && s.stateTime > 0.3);
  await page.keyboard.press('q');
  return waitFor(page, 'the title after quitting', (s) => s.state === State.Title);
}

// ---------------------------------------------------------------- the checks

const desktop = { viewport: { width: 960, height: 540 } };
const phone = {
  viewport: { width: 800, height: 400 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/156.0.0.0 Mobile Safari/537.36',
};

const checks = [];
const check = (name, fn) => checks.push({ name, fn });
const notes = [];

check('the title screen starts, draws and its frames advance', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page, log } = await open(context);
  const s = await debugState(page);
  assert.equal(s.width, 960);
  assert.equal(s.height, 540);
  assert.equal(s.mobile, false);
  assert.equal(s.scheme, Scheme.KeyboardMouse);
  assert.deepEqual(s.scores, [], 'a fresh profile has no scores');
  const lit = await litFraction(page);
  assert.ok(lit > 0.01, `only ${(lit * 100).toFixed(2)}% of the screen is lit`);

  // The speed is the benchmarks' business; here the loop must only keep going.
  const a = await debugState(page);
  const t0 = Date.now();
  const b = await waitFor(page, 'frames to advance', (t) => t.frames > a.frames + 30 && t.stateTime > a.stateTime);
  const fps = (b.frames - a.frames) / ((Date.now() - t0) / 1000);
  notes.push(`title screen at 960x540 on SwiftShader: about ${fps.toFixed(1)} fps, ${(lit * 100).toFixed(1)}% lit`);
  assert.deepEqual(log.errors, []);
  await context.close();
});

const starters = [
  ['Enter', (page) => page.keyboard.press('Enter')],
  ['a click', (page) => page.mouse.click(480, 270)],
];
for (const [what, start] of starters) {
  check(`${what} starts a game, but not before the title has settled`, async (browser) => {
    const context = await browser.newContext(desktop);
    const { page } = await open(context);
    const s = await debugState(page);
    if (s.stateTime < 0.3) {
      await start(page);
      await page.waitForTimeout(100);
      assert.equal((await debugState(page)).state, State.Title, `${what} within 0.4 s of the title`);
    }
    await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
    await start(page);
    const t = await waitFor(page, `a game after ${what}`, (x) => x.state === State.Playing);
    assert.equal(t.scheme, Scheme.KeyboardMouse);
    await context.close();
  });
}

check('on a phone: device pixels, the safe area, a tap starts a game and a drag steers', async (browser) => {
  const context = await browser.newContext(phone);
  const { page, log } = await open(context);
  const cdp = await context.newCDPSession(page);
  const s0 = await debugState(page);
  assert.deepEqual(s0.safe, [0, 0, 1600, 800], 'without insets the whole canvas is safe');
  // A notch on the left and a home bar below, in CSS pixels, arriving without a resize.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, left: 30, bottom: 10, right: 20 } });
  const s = await waitFor(page, 'the safe area', (t) => t.safe[0] > 0);
  assert.equal(s.width, 1600, 'drawable width is CSS width x devicePixelRatio');
  assert.equal(s.height, 800);
  assert.deepEqual(s.safe, [60, 20, 1500, 780], 'safe area in drawable pixels, origin bottom-left');
  assert.equal(s.mobile, true);
  assert.equal(s.scheme, Scheme.Touch);
  await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
  // Down and up between two frames: the tap must still count.
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 400, y: 200, id: 7 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const t = await waitFor(page, 'a game after a tap', (x) => x.state === State.Playing);
  assert.equal(t.scheme, Scheme.Touch, 'the tap must not also arrive as a mouse click');

  // A drag up and to the right on the left half is the move stick: the ship must go up
  // and right, which only holds when positions are flipped and scaled to device pixels.
  const start = (await debugState(page)).ship;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 150, y: 250, id: 3 }] });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 200, y: 200, id: 3 }] });
  await page.waitForTimeout(700);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const moved = (await debugState(page)).ship;
  assert.ok(moved[0] > start[0] + 1 && moved[1] > start[1] + 1,
            `the ship went from ${start} to ${moved}`);

  // Two fingers, move and aim; lifting the first must leave the second as it was (ids are
  // per finger, not per slot), so the ship stops while the aim finger stays down. CDP can
  // only lift every finger at once, so these events are made in the page.
  const a = { id: 11, x: 150, y: 200 }, b = { id: 12, x: 650, y: 200 };
  await touchEvent(page, 'touchstart', [a], [a]);
  await touchEvent(page, 'touchstart', [b], [a, b]);
  await page.waitForTimeout(100);
  await touchEvent(page, 'touchmove', [{ ...a, x: 100 }], [{ ...a, x: 100 }, b]);
  await page.waitForTimeout(400);
  const left = (await debugState(page)).ship;
  assert.ok(left[0] < moved[0] - 1, `the move finger steers left: ${moved} to ${left}`);
  await touchEvent(page, 'touchend', [{ ...a, x: 100 }], [b]);
  await page.waitForTimeout(400); // the ship's speed eases out
  const still = (await debugState(page)).ship;
  await page.waitForTimeout(300);
  const after = (await debugState(page)).ship;
  assert.ok(Math.abs(after[0] - still[0]) < 0.2 && Math.abs(after[1] - still[1]) < 0.2,
            `with only the aim finger down the ship drifts from ${still} to ${after}`);
  await touchEvent(page, 'touchend', [b], []);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('a gamepad button starts a game and the left stick steers', async (browser) => {
  const context = await browser.newContext(desktop);
  // Headless Chromium has no pads: a scripted one with the standard mapping.
  await context.addInitScript(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
    window.orvexTestPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard',
                            axes: [0, 0, 0, 0], buttons, timestamp: 1 };
    navigator.getGamepads = () => [window.orvexTestPad, null, null, null];
  });
  const { page } = await open(context);
  await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
  assert.equal((await debugState(page)).state, State.Title, 'a resting pad presses nothing');
  await page.evaluate(() => {
    const b = window.orvexTestPad.buttons[0];
    b.pressed = true;
    b.value = 1;
    window.orvexTestPad.timestamp++;
  });
  const s = await waitFor(page, 'a game after the south button', (t) => t.state === State.Playing);
  assert.equal(s.scheme, Scheme.Gamepad);
  // The Gamepad API's y grows downward; pushing the left stick up must fly the ship up.
  await page.evaluate(() => {
    window.orvexTestPad.axes = [0.9, -0.9, 0, 0];
    window.orvexTestPad.timestamp++;
  });
  await page.waitForTimeout(500);
  const m = (await debugState(page)).ship;
  assert.ok(m[0] > s.ship[0] + 1 && m[1] > s.ship[1] + 1, `the ship went from ${s.ship} to ${m}`);
  await context.close();
});

// The page cannot be really hidden or unfocused headless; the browser's own events stand in.
const setAside = [
  ['the window loses focus', () => window.dispatchEvent(new FocusEvent('blur'))],
  ['the page is hidden', () => {
    window.orvexHidden = true;
    document.dispatchEvent(new Event('visibilitychange'));
  }],
];
for (const [what, leave] of setAside) {
  check(`a running game pauses when ${what}`, async (browser) => {
    const context = await browser.newContext(desktop);
    await context.addInitScript(() => {
      window.orvexHidden = false;
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => window.orvexHidden });
      Object.defineProperty(document, 'visibilityState', {
        configurable: true, get: () => (window.orvexHidden ? 'hidden' : 'visible') });
      // Keep a handle on the game's audio contexts.
      const Base = window.AudioContext;
      window.orvexAudio = [];
      window.AudioContext = window.webkitAudioContext = class extends Base {
        constructor(...a) { super(...a); window.orvexAudio.push(this); }
      };
    });
    const { page, log } = await open(context);
    await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
    await page.keyboard.press('Enter');
    await waitFor(page, 'a game', (t) => t.state === State.Playing);
    await page.waitForFunction(() => window.orvexAudio.length === 1 && window.orvexAudio[0].state === 'running');
    await page.evaluate(leave);
    await waitFor(page, 'the pause', (t) => t.state === State.Paused);
    if (what.includes('hidden')) {
      // No music from a background tab, and it comes back with the page.
      await page.waitForFunction(() => window.orvexAudio[0].state === 'suspended', null, { timeout: 5000 });
      await page.evaluate(() => {
        window.orvexHidden = false;
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForFunction(() => window.orvexAudio[0].state === 'running', null, { timeout: 5000 });
    }
    await page.waitForTimeout(300);
    assert.equal((await debugState(page)).state, State.Paused, 'coming back does not resume by itself');
    await page.keyboard.press('Enter');
    await waitFor(page, 'the game again', (t) => t.state === State.Playing);
    assert.deepEqual(log.errors, []);
    await context.close();
  });
}

check('a lost WebGL context stops the drawing, not the game, and drawing comes back', async (browser) => {
  const context = await browser.newContext(desktop);
  // Every WebGL call made while the context is lost, by name.
  await context.addInitScript(() => {
    window.orvexCallsWhileLost = [];
    const proto = WebGL2RenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value !== 'function' || name === 'isContextLost' || name === 'constructor') continue;
      const fn = d.value;
      proto[name] = function (...args) {
        if (this.isContextLost()) window.orvexCallsWhileLost.push(name);
        return fn.apply(this, args);
      };
    }
  });
  const { page, log } = await open(context);
  await waitFor(page, 'the title to accept input', (s) => s.stateTime > 0.5);
  await page.keyboard.press('Enter');
  await waitFor(page, 'a game', (s) => s.state === State.Playing && s.stateTime > 0.5);
  assert.ok(await litFraction(page) > 0.01, 'the game draws before the loss');
  await page.evaluate(() => {
    // The extension is gone with the context: keep it to restore with.
    window.orvexLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.orvexLoseContext.loseContext();
  });
  await page.waitForFunction(() => document.getElementById('canvas').getContext('webgl2').isContextLost());
  await page.waitForTimeout(200);
  const a = await debugState(page);
  await page.waitForTimeout(1000);
  const b = await debugState(page);
  assert.equal(b.state, State.Playing);
  assert.ok(b.frames > a.frames + 10, `frames while lost: ${a.frames} to ${b.frames}`);
  assert.ok(b.stateTime > a.stateTime + 0.5, `game time while lost: ${a.stateTime} to ${b.stateTime}`);
  assert.deepEqual(await page.evaluate(() => [...new Set(window.orvexCallsWhileLost)]), [],
                   'WebGL calls while the context is lost');

  await page.evaluate(() => window.orvexLoseContext.restoreContext());
  await page.waitForFunction(() => !document.getElementById('canvas').getContext('webgl2').isContextLost(),
                             null, { timeout: 5000 });
  const c = await debugState(page);
  await waitFor(page, 'frames after the restore', (s) => s.frames > c.frames + 10);
  // A lost canvas screenshots as one flat light colour; the game's picture is mostly dark.
  const lit = await litFraction(page);
  assert.ok(lit > 0.01 && lit < 0.9, `${(lit * 100).toFixed(2)}% of the screen is lit after the restore`);
  assert.ok(log.lines.includes('orvex: the WebGL context is back'), JSON.stringify(log.lines));
  assert.equal((await debugState(page)).state, State.Playing);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('without WebGL 2 the page says why instead of starting', async (browser) => {
  const context = await browser.newContext(desktop);
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  const page = await context.newPage();
  const log = watch(page);
  await page.goto(`${baseUrl}/`);
  const text = await page.locator('#orvex-error').textContent({ timeout: 15000 });
  assert.match(text, /cannot start.*WebGL 2/);
  assert.equal(await debugState(page), null, 'no game runs');
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('a score the game stores survives a reload and shows on the title', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page, log } = await open(context, '?debug=enemies');
  const before = await maxHudLines(page);
  const back = await scoreAndQuit(page);
  const score = back.scores[0];
  assert.ok(score > 0);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), ScoresKey), String(score));

  await page.reload();
  const again = await waitFor(page, 'the title after a reload', (s) => s.state === State.Title && s.frames > 5);
  assert.deepEqual(again.scores, [score]);
  assert.ok(await maxHudLines(page) > before, 'the title shows the table');

  // A table written from outside is read as the game would: damaged pieces skipped.
  await page.evaluate((k) => localStorage.setItem(k, '700,x,-5,90000'), ScoresKey);
  await page.reload();
  const outside = await waitFor(page, 'the title after a reload', (s) => s.state === State.Title && s.frames > 5);
  assert.deepEqual(outside.scores, [90000, 700]);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('a full localStorage costs the lowest replay, never the table, and a kept replay plays', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page, log } = await open(context, '?debug=enemies');
  // An older entry's replay takes the origin's whole quota, to the last few characters.
  await page.evaluate((k) => {
    localStorage.setItem(k, '1');
    const filler = 'orvex.blob.replay-1-00000000';
    let lo = 0, hi = 16 << 20;
    while (hi - lo > 8) {
      const mid = (lo + hi) >> 1;
      try { localStorage.setItem(filler, 'A'.repeat(mid)); lo = mid; } catch (e) { hi = mid; }
    }
    localStorage.setItem(filler, 'A'.repeat(lo));
  }, ScoresKey);
  const back = await scoreAndQuit(page);
  const score = back.scores[0];
  assert.deepEqual(back.scores, [score, 1]);
  const stored = await page.evaluate((k) => {
    const blobs = {};
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith('orvex.blob.')) blobs[key] = localStorage.getItem(key);
    }
    return { table: localStorage.getItem(k), blobs };
  }, ScoresKey);
  assert.equal(stored.table, `${score},1`, 'the table was saved');
  const names = Object.keys(stored.blobs);
  assert.equal(names.length, 1, `only the new replay is left: ${names}`);
  assert.ok(names[0].startsWith(`orvex.blob.replay-${score}-`), names[0]);
  assert.equal(Buffer.from(stored.blobs[names[0]], 'base64').subarray(0, 8).toString(), 'ORVXRPLY');

  await page.reload();
  const title = await waitFor(page, 'the title after a reload', (s) => s.state === State.Title && s.stateTime > 0.5);
  await page.keyboard.press('ArrowDown');
  // One frame picks the entry, a later one confirms it.
  await waitFor(page, 'a frame after the pick', (s) => s.frames > title.frames + 3);
  await page.keyboard.press('Enter');
  const watching = await waitFor(page, 'the replay', (s) => s.state === State.Replay);
  await waitFor(page, 'the replay to play on', (s) => s.state === State.Replay && s.frames > watching.frames + 30);
  await page.keyboard.press('Escape');
  await waitFor(page, 'the title after the replay', (s) => s.state === State.Title);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('a lone surrogate in the stored table costs only its own entry', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page, log } = await open(context);
  await page.evaluate((k) => localStorage.setItem(k, '700,\uD800,90000,5\uDC00,300,\uDBFF'), ScoresKey);
  await page.reload();
  const s = await waitFor(page, 'the title after a reload', (t) => t.state === State.Title && t.frames > 5);
  assert.deepEqual(s.scores, [90000, 700, 300]);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('two tabs saving keep each other\'s scores', async (browser) => {
  const context = await browser.newContext(desktop);
  const a = await open(context, '?debug=enemies');
  const b = await open(context, '?debug=enemies');
  const first = (await scoreAndQuit(a.page)).scores[0];
  const second = (await scoreAndQuit(b.page)).scores[0];
  const stored = await a.page.evaluate((k) => localStorage.getItem(k), ScoresKey);
  const expected = [first, second].sort((x, y) => y - x).join(',');
  assert.equal(stored, expected, 'the second tab merged with what the first saved');
  assert.deepEqual(a.log.errors, []);
  assert.deepEqual(b.log.errors, []);
  await context.close();
});

check('a table that could not be read at start is merged, not overwritten, by the next save', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page } = await open(context);
  await page.evaluate((k) => localStorage.setItem(k, '90000'), ScoresKey);
  await context.addInitScript(() => {
    const get = Storage.prototype.getItem;
    let failures = 1;
    Storage.prototype.getItem = function (...args) {
      if (failures-- > 0) throw new DOMException('busy', 'UnknownError');
      return get.apply(this, args);
    };
  });
  const again = await open(context, '?debug=enemies');
  assert.deepEqual((await debugState(again.page)).scores, [], 'the failed read starts with an empty table');
  const back = await scoreAndQuit(again.page);
  const stored = await again.page.evaluate((k) => localStorage.getItem(k), ScoresKey);
  const table = stored.split(',').map(Number);
  assert.equal(table.length, 2, stored);
  assert.ok(table.includes(90000), stored);
  assert.deepEqual(back.scores, table, 'the game shows the merged table');
  await context.close();
});

// localStorage that refuses writes, or that cannot even be reached.
const brokenStores = [
  ['full', () => {
    Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
  }, /refused the write/],
  ['disabled', () => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
  }, /not available/],
];
for (const [kind, script, message] of brokenStores) {
  check(`a ${kind} localStorage keeps the game running and is reported once`, async (browser) => {
    const context = await browser.newContext(desktop);
    await context.addInitScript(script);
    const { page, log } = await open(context, '?debug=enemies');
    const first = await scoreAndQuit(page);
    assert.equal(first.scores.length, 1, 'the table is kept in memory');
    const second = await scoreAndQuit(page);
    assert.equal(second.scores.length, 2);
    const a = second.frames;
    await page.waitForTimeout(300);
    assert.ok((await debugState(page)).frames > a, 'frames keep coming');
    const reports = log.lines.filter((l) => l.startsWith('orvex:') && /localStorage/.test(l));
    assert.equal(reports.length, 1, `reports: ${JSON.stringify(reports)}`);
    assert.match(reports[0], message);
    assert.deepEqual(log.errors, []);
    await context.close();
  });
}

const launchOptions = {
  executablePath: browserPath,
  headless: true,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
};
appChecks({ check, notes, root, serve, open: openAt, waitFor, State,
            launchPersistent: (dir, options) => chromium.launchPersistentContext(dir, { ...launchOptions, ...options }) });

// ---------------------------------------------------------------- comfort: phones, pads, endings

const screensDir = path.resolve(root, '..', 'screens');

// Reports every AudioContext's state on the console, and answers the page's first one with a
// gesture the browser does not count as a user activation (untrusted events at the page and
// the canvas, standing for a phone's touchstart), which the audio library's one-shot resume
// hears. Nothing here may go through page.evaluate: its calls count as user gestures.
function audioOnTheConsole(first) {
  const Base = window.AudioContext;
  window.AudioContext = window.webkitAudioContext = class extends Base {
    constructor(...a) {
      super(...a);
      this.addEventListener('statechange', () => console.log(`orvex-audio ${this.state}`));
      setTimeout(() => {
        for (const target of [document, document.getElementById('canvas')]) {
          target.dispatchEvent(first === 'keydown'
            ? new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', bubbles: true })
            : new TouchEvent(first, { bubbles: true, touches: [], changedTouches: [] }));
        }
        setTimeout(() => console.log(`orvex-audio after an uncounted ${first}: ${this.state}`), 300);
      }, 0);
    }
  };
}

function consoleLine(page, pattern, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no console line ${pattern}`)), timeoutMs);
    page.on('console', (m) => {
      if (pattern.test(m.text())) {
        clearTimeout(timer);
        resolve(m.text());
      }
    });
  });
}

check('sound starts from the first gesture that counts, not only from the first gesture', async () => {
  // Real phones' policy: an AudioContext may start only after a user activation.
  const strict = await chromium.launch({
    ...launchOptions, args: [...launchOptions.args, '--autoplay-policy=document-user-activation-required'] });
  try {
    const cases = [
      ['a key', desktop, 'keydown', (page) => page.keyboard.press('KeyA')],
      ['a touch', phone, 'touchstart', async (page, cdp) => {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 400, y: 200, id: 1 }] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      }],
    ];
    for (const [what, device, first, gesture] of cases) {
      const context = await strict.newContext(device);
      await context.addInitScript(audioOnTheConsole, first);
      const page = await context.newPage();
      const log = watch(page);
      const uncounted = consoleLine(page, /^orvex-audio after an uncounted/);
      await page.goto(`${baseUrl}/`);
      assert.match(await uncounted, /: suspended$/, `${what}: no sound without a user activation`);
      const running = consoleLine(page, /^orvex-audio running$/, 5000);
      await gesture(page, await context.newCDPSession(page));
      await running.catch(() => assert.fail(`${what} after an uncounted ${first} left the sound off`));
      assert.deepEqual(log.errors, []);
      await context.close();
    }
  } finally {
    await strict.close();
  }
});

// Inside `safe` ([x, y, w, h], drawable pixels) give or take the rounding of the state's numbers.
function assertInside(hud, safe, what) {
  const [x, y, w, h] = hud, [sx, sy, sw, sh] = safe;
  assert.ok(w > 0 && h > 0, `${what}: the HUD drew nothing`);
  const e = 0.5;
  assert.ok(x >= sx - e && y >= sy - e && x + w <= sx + sw + e && y + h <= sy + sh + e,
            `${what}: HUD [${hud}] outside the safe area [${safe}]`);
}

const phones = [
  ['portrait', { width: 393, height: 852 }, { top: 47, left: 0, bottom: 34, right: 0 }],
  ['landscape', { width: 852, height: 393 }, { top: 0, left: 47, bottom: 21, right: 47 }],
];
for (const [name, viewport, insets] of phones) {
  check(`every screen fits a phone held ${name}, notch and home bar included`, async (browser) => {
    const context = await browser.newContext({ ...phone, viewport });
    const { page, log } = await open(context, '?debug=late&debug=lastlife');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    const dpr = phone.deviceScaleFactor;
    const s0 = await waitFor(page, 'the safe area', (t) => t.safe[3] < t.height || t.safe[2] < t.width);
    fs.mkdirSync(screensDir, { recursive: true });
    const shot = async (screen) => {
      const s = await debugState(page);
      assertInside(s.hud, s.safe, `${name} ${screen}`);
      await page.screenshot({ path: path.join(screensDir, `phone-${name}-${screen}.png`) });
      return s;
    };
    const tap = async (x, y) => {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 5 }] });
      await page.waitForTimeout(60);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
    await shot('title');
    await tap(viewport.width / 2, viewport.height / 2);
    await waitFor(page, 'a game', (t) => t.state === State.Playing && t.stateTime > 0.3);
    const playing = await shot('playing');
    // The pause button, from drawable pixels (origin bottom-left) to CSS pixels.
    const [px, py, pr] = playing.pause;
    assert.ok(pr / dpr >= 20, `the pause button is ${(2 * pr / dpr).toFixed(0)} CSS px across`);
    await tap(px / dpr, (s0.height - py) / dpr);
    await waitFor(page, 'the pause', (t) => t.state === State.Paused && t.stateTime > 0.3);
    await shot('paused');
    // RESUME: the left box, below the middle.
    await tap(viewport.width / 2 - 0.08 * viewport.height, viewport.height / 2 + 0.17 * viewport.height);
    await waitFor(page, 'the game again', (t) => t.state === State.Playing);
    await waitFor(page, 'the last ship lost', (t) => t.state === State.GameOver && t.stateTime > 1.6, 60000);
    await shot('gameover');
    assert.deepEqual(log.errors, []);
    await context.close();
  });
}

// Headless Chromium has no pads: one made in the page, without the standard mapping, with motors.
function nonStandardPad() {
  const buttons = Array.from({ length: 12 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.orvexEffects = [];
  window.orvexTestPad = {
    id: 'generic usb joystick', index: 0, connected: true, mapping: '', axes: [0, 0, 0, 0], buttons, timestamp: 1,
    vibrationActuator: { type: 'dual-rumble', effects: ['dual-rumble'],
                         playEffect(type, params) {
                           window.orvexEffects.push({ type, ...params });
                           return Promise.resolve('complete');
                         } },
  };
  window.orvexPads = [window.orvexTestPad, null, null, null];
  navigator.getGamepads = () => window.orvexPads;
}

check('a pad without the standard mapping plays, rumbles on a bomb, and unplugging it pauses', async (browser) => {
  const context = await browser.newContext(desktop);
  await context.addInitScript(nonStandardPad);
  const { page, log } = await open(context);
  await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);
  const press = (i, down) => page.evaluate(([i, down]) => {
    const b = window.orvexTestPad.buttons[i];
    b.pressed = down;
    b.value = down ? 1 : 0;
    window.orvexTestPad.timestamp++;
  }, [i, down]);
  await press(0, true);
  const s = await waitFor(page, 'a game after button 0', (t) => t.state === State.Playing);
  assert.equal(s.scheme, Scheme.Gamepad);
  await press(0, false);
  await page.waitForTimeout(200);
  await press(7, true); // the right trigger's place: a bomb
  await page.waitForFunction(() => window.orvexEffects.length > 0, null, { timeout: 5000 });
  const effect = await page.evaluate(() => window.orvexEffects[0]);
  assert.equal(effect.type, 'dual-rumble');
  assert.ok(effect.duration > 200 && effect.duration < 400 && effect.strongMagnitude > 0, JSON.stringify(effect));
  await press(7, false);
  assert.equal(log.lines.filter((l) => /no standard layout/.test(l)).length, 1, 'said once on the console');

  await page.evaluate(() => { window.orvexPads = [null, null, null, null]; });
  await waitFor(page, 'the pause after unplugging', (t) => t.state === State.Paused);
  assert.deepEqual(log.errors, []);
  await context.close();
});

check('closing the page keeps the score of a game in progress, once', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page } = await open(context, '?debug=enemies');
  await waitFor(page, 'the title to accept input', (s) => s.stateTime > 0.5);
  await page.keyboard.press('Enter');
  await waitFor(page, 'a game', (s) => s.state === State.Playing);
  await page.keyboard.down('ArrowRight');
  const playing = await waitFor(page, 'a kill', (s) => s.score > 0);
  await page.keyboard.up('ArrowRight');
  await page.close(); // pagehide, then the page is gone
  const again = await open(context);
  const s = await debugState(again.page);
  assert.equal(s.scores.length, 1, JSON.stringify(s.scores));
  assert.ok(s.scores[0] >= playing.score, `${s.scores} after a score of ${playing.score}`);
  await context.close();
});

// ---------------------------------------------------------------- options

const OptionsKey = 'orvex.options.v1';
const OptionsState = 4;

// A HUD point (units, origin at the centre, y up; the screen is 100 high) in CSS pixels.
function hudToCss(s, viewport, hud) {
  const k = s.height / 100, dpr = s.width / viewport.width;
  return { x: (hud[0] * k + s.width / 2) / dpr, y: (s.height - (hud[1] * k + s.height / 2)) / dpr };
}

// Lit pixels of a screenshot that are bright enough to be HUD text (the world behind the
// options is dimmed below this), inside and outside a CSS-pixel rectangle.
async function brightPixels(page, png, rect) {
  return page.evaluate(async ({ b64, rect }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let inside = 0, outside = 0;
    for (let y = 0; y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4;
        if (d[i] + d[i + 1] + d[i + 2] < 420) continue;
        if (x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1) inside++;
        else outside++;
      }
    }
    return { inside, outside };
  }, { b64: png.toString('base64'), rect });
}

check('the reduced-motion preference starts calm, and stored options win over it', async (browser) => {
  const context = await browser.newContext(desktop);
  const plain = await open(context);
  const o = (await debugState(plain.page)).options;
  assert.deepEqual([o.shake, o.flashing, o.grid, o.music, o.effects], [0, 0, 0, 10, 10],
                   'the defaults are the game as it was');
  await plain.page.close();

  const page = await context.newPage();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto(`${baseUrl}/`);
  const calm = (await waitFor(page, 'the title', (s) => s.state === State.Title && s.frames > 5)).options;
  assert.deepEqual([calm.shake, calm.flashing, calm.grid], [1, 1, 1], 'shake and flashing reduced, grid calm');

  await page.evaluate((k) => localStorage.setItem(k, 'shake=off;music=4;grid=garbage'), OptionsKey);
  await page.reload();
  const mixed = (await waitFor(page, 'the title again', (s) => s.state === State.Title && s.frames > 5)).options;
  assert.deepEqual([mixed.shake, mixed.flashing, mixed.grid, mixed.music], [2, 1, 1, 4],
                   'stored fields win, a damaged one falls back to the calm default');
  await context.close();
});

check('the options screen switches fullscreen and rebinds a key from the keyboard', async (browser) => {
  const context = await browser.newContext(desktop);
  const { page, log } = await open(context);
  // One key a frame or so: two presses between frames would count as one.
  const key = async (k) => {
    await page.keyboard.press(k);
    await page.waitForTimeout(60);
  };
  await waitFor(page, 'the title to accept input', (s) => s.stateTime > 0.5);
  await key('o');
  await waitFor(page, 'the options screen', (s) => s.state === OptionsState);
  const fullscreen = () => page.evaluate(() => !!document.fullscreenElement);
  assert.equal(await fullscreen(), false);
  for (let i = 0; i < 5; i++) await key('ArrowDown');
  await key('Enter'); // the fullscreen row
  await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
  await key('Enter');
  await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 });

  // Keys, then bomb (the ninth row): B from now on, saved on leaving.
  await key('ArrowDown');
  await key('ArrowDown');
  await key('Enter');
  for (let i = 0; i < 8; i++) await key('ArrowDown');
  await key('Enter');
  await key('b');
  await key('Escape');
  await key('Escape');
  await waitFor(page, 'the title', (s) => s.state === State.Title);
  const stored = await page.evaluate((k) => localStorage.getItem(k), OptionsKey);
  assert.match(stored, /key\.bomb=B(;|$)/, stored);
  assert.deepEqual(log.errors, []);
  await context.close();
});

for (const [w, h] of [[393, 852], [852, 393]]) {
  check(`on a ${w}x${h} phone the options screen opens by touch and fits the safe area`, async (browser) => {
    const viewport = { width: w, height: h };
    const context = await browser.newContext({ ...phone, viewport, deviceScaleFactor: 3 });
    const { page, log } = await open(context);
    const cdp = await context.newCDPSession(page);
    const insets = w < h ? { top: 47, left: 0, bottom: 34, right: 0 } : { top: 0, left: 47, bottom: 21, right: 47 };
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    await waitFor(page, 'the safe area', (t) => t.safe[0] > 0 || t.safe[1] > 0);
    let s = await waitFor(page, 'the title to accept input', (t) => t.stateTime > 0.5);

    // The OPTIONS button sits in the safe area's top right corner.
    const tap = async (hud) => {
      const p = hudToCss(s, viewport, hud);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 5 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    await tap([s.safeHud[2] - 8, s.safeHud[3] - 6.5]);
    s = await waitFor(page, 'the options screen',
                      (t) => t.state === OptionsState && t.optionsDrawn[2] > t.optionsDrawn[0]);
    await page.waitForTimeout(200);
    s = await debugState(page);
    const [x0, y0, x1, y1] = s.optionsDrawn, safe = s.safeHud;
    assert.ok(x0 >= safe[0] && x1 <= safe[2] && y0 >= safe[1] && y1 <= safe[3],
              `drawn ${s.optionsDrawn} inside the safe area ${safe}`);
    assert.ok(x1 - x0 > 0.6 * (safe[2] - safe[0]) || x1 - x0 > 80, `the list uses the width: ${s.optionsDrawn}`);

    const png = await page.screenshot();
    const shots = path.join(root, '..', 'shots');
    fs.mkdirSync(shots, { recursive: true });
    fs.writeFileSync(path.join(shots, `options-${w}x${h}.png`), png);
    const dpr = s.width / w;
    const rect = { x0: insets.left * dpr, y0: insets.top * dpr,
                   x1: (w - insets.right) * dpr, y1: (h - insets.bottom) * dpr };
    const lit = await brightPixels(page, png, rect);
    assert.ok(lit.inside > 2000, `text is drawn: ${JSON.stringify(lit)}`);
    assert.ok(lit.outside <= lit.inside * 0.002, `text stays inside the safe area: ${JSON.stringify(lit)}`);
    notes.push(`options screen at ${w}x${h}: ${lit.inside} bright pixels inside the safe area, ${lit.outside} outside`);
    assert.deepEqual(log.errors, []);
    await context.close();
  });
}

// ---------------------------------------------------------------- run

let baseUrl;
const server = await serve(root);
baseUrl = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch(launchOptions);
const chosen = checks.filter((k) => !process.env.ORVEX_WEB_ONLY || k.name.includes(process.env.ORVEX_WEB_ONLY));
let failed = 0;
try {
  for (const c of chosen) {
    const t0 = Date.now();
    try {
      await c.fn(browser);
      console.log(`ok    ${c.name} (${Date.now() - t0} ms)`);
    } catch (e) {
      failed++;
      console.log(`FAIL  ${c.name}\n      ${String(e && e.stack || e).split('\n').join('\n      ')}`);
    }
  }
} finally {
  await browser.close();
  server.close();
}
for (const n of notes) console.log(`note  ${n}`);
console.log(failed ? `${failed} of ${chosen.length} web checks failed` : `all ${chosen.length} web checks passed`);
process.exit(failed ? 1 : 0);
