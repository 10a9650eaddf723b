// The web build as an installed app: the manifest Chromium accepts, the offline worker, a
// new build replacing the old one, and the size of the first download. Registered into
// web.test.mjs's run, each on its own server (its own origin, so its own worker and caches).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const webApp = path.resolve(here, '../../scripts/lib/web-app');
const desktop = { viewport: { width: 960, height: 540 } };
const SizeBudget = 300 * 1024;

// The build id and file list that scripts/lib/web-app wrote into a folder's sw.js.
function workerOf(dir) {
  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const build = sw.match(/^const Build = '([^']+)';$/m)[1];
  const files = [...sw.matchAll(/\['([^']+)', '([0-9a-f]{64})'\]/g)].map((m) => m[1]);
  return { build, files };
}

// Waits until this page's origin has one worker, active and with none about to replace it,
// and exactly the caches given.
async function settle(page, caches) {
  let have;
  for (const end = Date.now() + 15000; Date.now() < end; await page.waitForTimeout(100)) {
    have = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      const settled = r && r.active && r.active.state === 'activated' && !r.installing && !r.waiting;
      return { settled, caches: (await caches.keys()).filter((k) => k.startsWith('orvex-')) };
    });
    if (have.settled && JSON.stringify(have.caches) === JSON.stringify(caches)) return;
  }
  throw new Error(`worker and caches ${JSON.stringify(have)}, wanted ${JSON.stringify(caches)}`);
}

async function listen(serve, dir) {
  const server = await serve(dir);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

function stop(server) {
  server.close();
  server.closeAllConnections();
}

export function appChecks({ check, notes, root, serve, open, launchPersistent, waitFor, State }) {
  check('the first download, worker and icons included, stays under 300 KB gzipped', async () => {
    const { files } = workerOf(root);
    for (const f of ['index.html', 'orvex.js', 'orvex.wasm', 'manifest.webmanifest', 'icon-192.png',
                     'icon-512.png', 'icon-maskable-512.png']) {
      assert.ok(files.includes(f), `the worker keeps ${f}`);
    }
    const sizes = [...files, 'sw.js'].map((f) => [f, zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length]);
    const total = sizes.reduce((n, [, b]) => n + b, 0);
    notes.push(`first download ${(total / 1024).toFixed(1)} KB gzipped: ` +
               sizes.map(([f, b]) => `${f} ${(b / 1024).toFixed(1)}`).join(', '));
    assert.ok(total < SizeBudget, `${total} bytes`);
  });

  check('Chromium finds the page installable, with the ship icons', async () => {
    const { server, url } = await listen(serve, root);
    // Nothing installs from an incognito profile, which is what a plain context is.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-profile-'));
    const context = await launchPersistent(profile, desktop);
    try {
      const { page } = await open(context, url);
      const cdp = await context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const icons = JSON.parse(manifest.data).icons;
      assert.ok(icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
      for (const icon of icons) {
        const ok = await page.evaluate(async ({ src, sizes }) => {
          const img = new Image();
          img.src = src;
          await img.decode();
          return `${img.naturalWidth}x${img.naturalHeight}` === sizes;
        }, icon);
        assert.ok(ok, `${icon.src} is ${icon.sizes}`);
      }
    } finally {
      await context.close();
      stop(server);
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  check('after one visit the page starts with the network gone', async (browser) => {
    const { server, url } = await listen(serve, root);
    const context = await browser.newContext(desktop);
    try {
      const { page, log } = await open(context, url);
      await settle(page, [`orvex-${workerOf(root).build}`]);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      stop(server); // and nothing left to answer, whatever reaches the network
      await page.goto(`${url}?debug=late`);
      await waitFor(page, 'the title offline', (s) => s.state === State.Title && s.frames > 5);
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker serves the page');
      const reached = await page.evaluate(() => fetch('sw.js?probe').then(() => true, () => false));
      assert.equal(reached, false, 'the network really is gone');
      assert.deepEqual(log.errors, []);
    } finally {
      await context.close();
      stop(server);
    }
  });

  check('a new build replaces the old on the next load, never half of it', async (browser) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-deploy-'));
    fs.cpSync(root, dir, { recursive: true });
    const { server, url } = await listen(serve, dir);
    const context = await browser.newContext(desktop);
    const rebuilt = () => page.evaluate(() => window.orvexRebuilt === true);
    let page;
    try {
      ({ page } = await open(context, url));
      const first = workerOf(dir).build;
      await settle(page, [`orvex-${first}`]);

      // The next build differs in its script. Uploaded half-way, the worker of the new build
      // arrives before its script: it must refuse to install and the old build keeps running.
      const js = path.join(dir, 'orvex.js');
      const oldJs = fs.readFileSync(js);
      fs.appendFileSync(js, '\nwindow.orvexRebuilt = true;\n');
      execFileSync(webApp, [dir], { stdio: 'pipe' });
      const second = workerOf(dir).build;
      assert.notEqual(second, first);
      const newJs = fs.readFileSync(js);
      fs.writeFileSync(js, oldJs);
      await page.reload();
      await waitFor(page, 'the title', (s) => s.state === State.Title);
      const outcome = await page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        await r.update();
        const w = r.installing;
        if (!w) return 'no new worker';
        return new Promise((done) => w.addEventListener('statechange', () => {
          if (w.state !== 'installing') done(w.state);
        }));
      });
      assert.equal(outcome, 'redundant', 'a worker whose files are not all there must not install');
      await settle(page, [`orvex-${first}`]);
      await page.reload();
      await waitFor(page, 'the title', (s) => s.state === State.Title && s.frames > 5);
      assert.equal(await rebuilt(), false, 'still the first build');

      // The upload completes: a load fetches the new worker, which takes over at once. The
      // page it loaded on is the first build's and keeps being served from that build's
      // cache; the next load runs the new build, and the old cache is dropped.
      fs.writeFileSync(js, newJs);
      await page.reload();
      await settle(page, [`orvex-${first}`, `orvex-${second}`]);
      assert.equal(await rebuilt(), false, 'the load that found the new build still runs the first');
      await page.reload();
      await settle(page, [`orvex-${second}`]);
      await waitFor(page, 'the new build', (t) => t.state === State.Title && t.frames > 5);
      assert.ok(await rebuilt(), 'the new script runs');
      const served = await page.evaluate(async () => {
        const cache = await caches.open((await caches.keys())[0]);
        return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
      });
      assert.deepEqual(served, [...workerOf(dir).files].sort());
    } finally {
      await context.close();
      stop(server);
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
