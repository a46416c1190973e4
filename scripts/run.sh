#!/usr/bin/env bash
# Sets up, builds and starts the program on the demo client in a local data folder (./demo-data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p demo-data
exec ./build/app/clavora "datapath=$(pwd)/demo-data" "$@"
