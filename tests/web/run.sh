#!/usr/bin/env bash
# Builds the web version (scripts/web), then runs the browser checks on Debian's
# headless Chromium. Exits non-zero on any failure. (The browser's input rules are
# plain C++ and run natively in ctest: tests/platform/WebInputTest.cpp.)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

"$root/scripts/web"

need=()
[ -x /usr/lib/chromium/chromium ] || need+=(chromium)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ "${#need[@]}" -gt 0 ]; then
  . "$root/scripts/lib/setup.sh"
  orvex_install "${need[@]}"
fi
# Only the driver library comes from npm; the browser is always Debian's own.
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi

node "$here/web.test.mjs" "$root/build-web/out"

# The same build on the two other engines Debian has, Firefox ESR and WebKitGTK, each with a
# window on a private Xvfb screen (engines.test.mjs). Each engine has its own time limit
# inside; the outer one only stops a run that hangs for good.
. "$root/scripts/lib/setup.sh"
orvex_install firefox-esr webkit2gtk-driver xvfb xauth
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ ! -d "$here/node_modules/selenium-webdriver" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi
timeout --kill-after=10 200 node "$here/engines.test.mjs" "$root/build-web/out"
