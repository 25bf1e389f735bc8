#!/usr/bin/env bash
# Builds the game for the browser (./tov web --out build/web-site) and checks in headless
# chromium that the page reaches the title screen (web/driver/title.mjs).
# Usage: web/run-title.sh [SCREENSHOT.png]   (default: build/web-site-title.png)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOV_BUILD_DIR:-$root/build}"
site="$build/web-site"
screenshot="${1:-$build/web-site-title.png}"

"$root/tov" web --out "$site"
"$root/web/driver/install.sh"
node "$root/web/driver/title.mjs" "$site" "$screenshot"
