#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (one a line, # starts a comment)
# that are not installed yet.
set -euo pipefail

missing=()
for list in "$@"; do
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done <"$list"
done
((${#missing[@]} == 0)) && exit 0

printf 'tov: installing %s\n' "${missing[*]}" >&2
sudo=()
if [[ "$(id -u)" != 0 ]]; then
    command -v sudo >/dev/null || { printf 'tov: need root or sudo to install: %s\n' "${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
