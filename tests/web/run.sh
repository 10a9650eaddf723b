#!/usr/bin/env bash
# Builds the web version (scripts/web), runs the browser input rules natively, then
# the browser checks on Debian's headless Chromium. Exits non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

"$root/scripts/web"

need=()
[ -x /usr/lib/chromium/chromium ] || need+=(chromium)
command -v npm >/dev/null 2>&1 || need+=(npm)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ "${#need[@]}" -gt 0 ]; then
  . "$root/scripts/lib/setup.sh"
  orvex_install "${need[@]}"
fi
# The input rules are plain C++: checked natively, under the sanitizers, first.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/orvex-web.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$here/WebInputTest.cpp" "$root/src/platform/web/WebInput.cpp" \
  -lgtest -lgtest_main -pthread -o "$scratch/web_input_test"
"$scratch/web_input_test" --gtest_brief=1

# Only the driver library comes from npm; the browser is always Debian's own.
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi

node "$here/web.test.mjs" "$root/build-web/out"
