#!/usr/bin/env bash
# Installs what is missing and builds; then starts the desktop program when a display is
# available, else runs one calculation of the default model headless with kelvaro-run.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/build.sh normal

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the desktop program build/bin/Kelvaro"
    exec ./build/bin/Kelvaro
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the default model" \
    "headless with kelvaro-run instead of the desktop program"
out=${1:-out/DefModel}
mkdir -p "$out"
./build/bin/kelvaro-run build/bin/Models/DefModel.cfg "$out"
