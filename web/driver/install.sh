#!/usr/bin/env bash
# Installs the browser driver's npm packages (web/driver/node_modules) when the lock file moved.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
command -v npm >/dev/null || "$root/deps/install.sh" <(echo npm)
if [[ ! -f "$here/node_modules/.package-lock.json" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
