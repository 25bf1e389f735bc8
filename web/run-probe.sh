#!/usr/bin/env bash
# Builds the web probe (web/probe) with the web toolchain and runs it in headless chromium
# (web/driver/probe.mjs): a check of the web platform itself, apart from the game.
# Usage: web/run-probe.sh [SCREENSHOT.png]   (default: build/web-probe/probe.png)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOV_BUILD_DIR:-$root/build}"
probe="$build/web-probe"
screenshot="${1:-$probe/probe.png}"

"$root/web/build-deps.sh"
cmake -S "$root/web/probe" -B "$probe" -DCMAKE_TOOLCHAIN_FILE="$root/web/toolchain.cmake" \
    -DTOV_WEB_PREFIX="$build/web-deps/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$probe" -j "$(nproc 2>/dev/null || echo 2)"

"$root/web/driver/install.sh"
node "$root/web/driver/probe.mjs" "$probe" "$screenshot"
