#!/usr/bin/env bash
# The frame harness natively, as wasm under node (with and without SIMD128) and as wasm with
# SIMD128 in headless Chromium, run in turns so that a busy machine weighs on each alike; prints
# each run's frame and pass medians (the frame from runs without --passes), then the wasm /
# native ratio of the medians per pass.
# Usage: bench/app/compare-wasm.sh [ROUNDS] [FRAMES] [ENEMIES]   (default 3 rounds of 2000 frames, 260 enemies)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rounds="${1:-3}"
frames="${2:-2000}"
enemies="${3:-260}"
jobs="${ORVEX_JOBS:-6}"
. "$root/scripts/lib/setup.sh"
orvex_install cmake make g++ emscripten nodejs
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE
lean=(-DCMAKE_BUILD_TYPE=Release -DORVEX_TESTS=OFF -DORVEX_BENCH=ON)
cmake -S "$root" -B "$root/build-bench/native" "${lean[@]}" -DORVEX_DESKTOP=OFF >/dev/null
cmake --build "$root/build-bench/native" --target orvex_frame_harness -j"$jobs" >/dev/null
for simd in ON OFF; do
  emcmake cmake -S "$root" -B "$root/build-bench/wasm-simd-$simd" "${lean[@]}" -DORVEX_DESKTOP=OFF \
    -DORVEX_WASM_SIMD=$simd >/dev/null
  cmake --build "$root/build-bench/wasm-simd-$simd" --target orvex_frame_harness -j"$jobs" >/dev/null
done

# The browser and its driver, as the web tests get them.
need=()
[ -x /usr/lib/chromium/chromium ] || need+=(chromium)
command -v npm >/dev/null 2>&1 || need+=(npm)
[ "${#need[@]}" -eq 0 ] || orvex_install "${need[@]}"
[ -d "$root/tests/web/node_modules/playwright-core" ] || (cd "$root/tests/web" && npm ci --no-audit --no-fund)

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for ((r = 1; r <= rounds; ++r)); do
  for build in native wasm-simd-ON wasm-simd-OFF chromium; do
    dir="$root/build-bench/$build/bench/app"
    case "$build" in
      native) run=("$dir/orvex_frame_harness") ;;
      chromium) run=(node "$root/bench/app/harness-in-chromium.mjs" "$root/build-bench/wasm-simd-ON/bench/app") ;;
      *) run=(node --no-experimental-fetch "$dir/orvex_frame_harness.js") ;;
    esac
    # The frame from a run of its own: the passes, timed between frames, leave the caches colder.
    "${run[@]}" --frames "$frames" --enemies "$enemies" | grep -E '^frame ' | sed "s/^/$build /" | tee -a "$out"
    "${run[@]}" --frames "$frames" --enemies "$enemies" --passes | grep -E '^(grid|sparks|separate|enemy draw|kills) ' |
      sed "s/^/$build /" | tee -a "$out"
  done
done
echo
echo "median of the runs' medians, wasm / native:"
awk '{
  b = $1; $1 = ""; split($0, parts, " median "); name = parts[1]; gsub(/^ +| +$/, "", name);
  split(parts[2], v, " "); key = b SUBSEP name; n[key]++; vals[key, n[key]] = v[1]; names[name] = 1; builds[b] = 1
}
function med(key,   i, j, t, m, a) {
  m = n[key]; for (i = 1; i <= m; ++i) a[i] = vals[key, i];
  for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
  return a[int((m + 1) / 2)]
}
END {
  for (name in names) {
    nat = med("native" SUBSEP name);
    printf "%-12s native %.4f ms  node wasm+SIMD %.4f ms (%.2fx)  node wasm %.4f ms (%.2fx)  Chromium wasm+SIMD %.4f ms (%.2fx)\n",
      name, nat, med("wasm-simd-ON" SUBSEP name), med("wasm-simd-ON" SUBSEP name) / nat,
      med("wasm-simd-OFF" SUBSEP name), med("wasm-simd-OFF" SUBSEP name) / nat,
      med("chromium" SUBSEP name), med("chromium" SUBSEP name) / nat
  }
}' "$out"
