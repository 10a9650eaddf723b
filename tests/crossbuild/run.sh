#!/usr/bin/env bash
# Builds the scripted game natively and as wasm for node (core and game only), runs both and
# fails unless they print the same StateHash at every simulated second.
# Usage: tests/crossbuild/run.sh [SECONDS]   (default 360; at least 300 for the CI check)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-360}"
jobs="${ORVEX_JOBS:-$(nproc)}"
build="$root/build-crossbuild"

. "$root/scripts/lib/setup.sh"
orvex_install cmake make g++ emscripten nodejs

# Debian's Emscripten: JS optimiser modules through NODE_PATH, its own frozen cache.
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE
lean=(-DCMAKE_BUILD_TYPE=Release -DORVEX_DESKTOP=OFF -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF)

cmake -S "$root" -B "$build/native" "${lean[@]}" -DORVEX_WERROR=ON >/dev/null
cmake --build "$build/native" --target orvex_crossbuild_game orvex_crossbuild_replay orvex_crossbuild_lanes -j"$jobs"
emcmake cmake -S "$root" -B "$build/wasm" "${lean[@]}" >/dev/null
cmake --build "$build/wasm" --target orvex_crossbuild_game orvex_crossbuild_replay orvex_crossbuild_lanes -j"$jobs"

native_out="$build/native.txt"
wasm_out="$build/wasm.txt"
"$build/native/tests/crossbuild/orvex_crossbuild_game" "$seconds" >"$native_out"
# Emscripten 3.1.6 output under node 20 fails to load its wasm with node's fetch.
node --no-experimental-fetch "$build/wasm/tests/crossbuild/orvex_crossbuild_game.js" "$seconds" >"$wasm_out"

tail -n 1 "$native_out"
if ! cmp -s "$native_out" "$wasm_out"; then
  first="$(diff "$native_out" "$wasm_out" | grep -m 1 '^<' || true)"
  echo "crossbuild: native and wasm part at ${first#< }" >&2
  diff "$native_out" "$wasm_out" | head -n 6 >&2
  exit 1
fi
# The wasm build must also reproduce the hash pinned in the native determinism test.
pinned="$(grep -o 'StateHash(), [0-9]*ull' "$root/tests/game/DeterminismTest.cpp" | grep -o '[0-9]\+' || true)"
if [ "$(grep '^pinned=' "$wasm_out")" != "pinned=$pinned" ]; then
  echo "crossbuild: wasm $(grep '^pinned=' "$wasm_out"), tests/game/DeterminismTest.cpp pins '$pinned'" >&2
  exit 1
fi
lines="$(grep -c '^t=' "$native_out")"
echo "crossbuild: native and wasm agree at all $lines seconds"

# The four-lane math: each build checks its own forms against the scalar functions, and both
# must hash the same bits.
lanes_native="$("$build/native/tests/crossbuild/orvex_crossbuild_lanes")" ||
  { echo "crossbuild: native $lanes_native" >&2; exit 1; }
lanes_wasm="$(node --no-experimental-fetch "$build/wasm/tests/crossbuild/orvex_crossbuild_lanes.js")" ||
  { echo "crossbuild: wasm $lanes_wasm" >&2; exit 1; }
if [ "$lanes_native" != "$lanes_wasm" ]; then
  echo "crossbuild: four-lane math differs: native '$lanes_native', wasm '$lanes_wasm'" >&2
  exit 1
fi
echo "crossbuild: four-lane math the same on both builds ($lanes_native)"

# Replays: one recorded by each build (zlib natively, the portable codec in wasm) verifies in
# the other, and both builds recorded the same game.
native_replay="$build/native/tests/crossbuild/orvex_crossbuild_replay"
wasm_replay=(node --no-experimental-fetch "$build/wasm/tests/crossbuild/orvex_crossbuild_replay.js")
recorded_native="$("$native_replay" record "$build/native.orvr" "$seconds")"
recorded_wasm="$("${wasm_replay[@]}" record "$build/wasm.orvr" "$seconds")"
if [ "$recorded_native" != "$recorded_wasm" ]; then
  echo "crossbuild: the recorded games differ: native $recorded_native, wasm $recorded_wasm" >&2
  exit 1
fi
if ! replayed="$("${wasm_replay[@]}" verify "$build/native.orvr")" || [ "$replayed" != "$recorded_native" ]; then
  echo "crossbuild: the native replay does not verify in wasm: $replayed (recorded $recorded_native)" >&2
  exit 1
fi
if ! replayed="$("$native_replay" verify "$build/wasm.orvr")" || [ "$replayed" != "$recorded_wasm" ]; then
  echo "crossbuild: the wasm replay does not verify natively: $replayed (recorded $recorded_wasm)" >&2
  exit 1
fi
echo "crossbuild: replays verify across builds ($recorded_native, $(wc -c <"$build/native.orvr") bytes zlib, $(wc -c <"$build/wasm.orvr") bytes portable)"
