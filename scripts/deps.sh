#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing; with the argument
# "fuzz" also clang and its runtime libraries for the fuzz targets (scripts/fuzz.sh).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config python3
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libssl-dev libsodium-dev libfreexl-dev libzip-dev
    libhpdf-dev libfreetype-dev poppler-utils
    libemf2svg-dev libwmf-dev fonts-urw-base35 qt6-svg-dev libxcb1-dev libx11-dev libglib2.0-dev
    libreoffice-writer-nogui libreoffice-calc-nogui
    fonts-dejavu-core fonts-liberation2
    clang-format lld
)
if [ "${1:-}" = fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi

# One query for all packages keeps the check quick (it runs before every build and start).
installed=" $(dpkg-query -W -f='${Package}:${Status} ' "${packages[@]}" 2>/dev/null || true) "
missing=()
for p in "${packages[@]}"; do
    if [[ "$installed" != *" $p:install ok installed "* ]]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
