#!/usr/bin/env bash
# Installs, with apt-get, only the Debian packages the build and the tests need that are missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    parallel xvfb locales
    qt6-translations-l10n
    slurm-wlm munge
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The file readers and writers are tested under decimal-comma locales.
for name in ru_RU de_DE; do
    if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8$"; then
        echo "Generating the ${name}.UTF-8 locale for the tests"
        "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "${name}.UTF-8"
    fi
done
