#!/usr/bin/env bash
# Fails when a C++ file differs from what the project's .clang-format makes of it; names the files.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing (scripts/deps.sh installs it)" >&2
    exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 |
      grep -o '^[^:]*\.\(cpp\|h\):' | sort -u || true)
if [ -n "$bad" ]; then
    echo "These files differ from .clang-format (run: clang-format -i FILE):" >&2
    echo "$bad" | sed 's/:$//' >&2
    exit 1
fi
echo "format: ${#files[@]} files checked"
