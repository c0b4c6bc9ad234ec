#!/usr/bin/env bash
# Installs what is missing, builds, and runs one calculation of the default model.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/build.sh normal

out=${1:-out/DefModel}
mkdir -p "$out"
./build/bin/kelvaro-run build/bin/Models/DefModel.cfg "$out"
