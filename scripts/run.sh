#!/usr/bin/env bash
# Builds what is missing of the program (only the program, not the tests) and starts it on the client in the local
# data folder ./demo-data (a new, empty client on the first start). Needs a graphical display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh clavora
mkdir -p demo-data
exec ./build/app/clavora "datapath=$(pwd)/demo-data" "$@"
