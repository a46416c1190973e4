#!/usr/bin/env bash
# Builds what is missing of the program (only the program, not the tests) and starts it on the demo client in the
# local data folder ./demo-data, which the program fills with its demo data after the login (never saved). Needs a
# graphical display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh clavora
mkdir -p demo-data
exec ./build/app/clavora "datapath=$(pwd)/demo-data" DemoData "$@"
