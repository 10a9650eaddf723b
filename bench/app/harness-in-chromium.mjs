// Runs the wasm frame harness in Debian's headless Chromium and prints what it prints.
//
//   node bench/app/harness-in-chromium.mjs DIR [HARNESS ARGS...]
//
// DIR holds orvex_frame_harness.js and .wasm (an Emscripten build of bench/app). The page is
// served from 127.0.0.1, the harness runs on the page's main thread as the game would, and its
// output comes back through the console. Needs tests/web's node modules (playwright-core).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(pathToFileURL(path.join(here, '../../tests/web/package.json')));
const { chromium } = require('playwright-core');

const dir = path.resolve(process.argv[2] || '.');
const args = process.argv.slice(3);
// Cross-origin isolated, so that performance.now() keeps its fine grain (else 0.1 ms).
const isolated = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const page = `<!doctype html><meta charset="utf-8"><script>
  var Module = { arguments: ${JSON.stringify(args)}, print: (t) => console.log(t), printErr: (t) => console.log(t),
                 onExit: (code) => console.log('harness exit ' + code) };
</script><script src="orvex_frame_harness.js"></script>`;

const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://127.0.0.1').pathname.replace(/^\/+/, '');
  if (name === 'favicon.ico') {
    res.writeHead(204).end();
    return;
  }
  if (name === '' || name === 'index.html') {
    res.writeHead(200, { 'Content-Type': types['.html'], ...isolated }).end(page);
    return;
  }
  const file = path.join(dir, path.basename(name));
  if (!fs.existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ...isolated });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

const browser = await chromium.launch({
  executablePath: process.env.ORVEX_CHROMIUM || '/usr/lib/chromium/chromium',
  headless: true,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
let code = 1;
try {
  const tab = await browser.newPage();
  const done = new Promise((resolve, reject) => {
    tab.on('console', (m) => {
      const text = m.text();
      const exit = /^harness exit (\d+)$/.exec(text);
      if (exit) resolve(Number(exit[1]));
      else if (m.type() === 'error') reject(new Error(text));
      else console.log(text);
    });
    tab.on('pageerror', (e) => reject(e));
  });
  await tab.goto(`http://127.0.0.1:${server.address().port}/`);
  code = await Promise.race([done, new Promise((_, reject) => setTimeout(() => reject(new Error('timed out')), 600000))]);
} catch (e) {
  console.error(`harness-in-chromium: ${e.message}`);
} finally {
  await browser.close();
  server.close();
}
process.exit(code);
