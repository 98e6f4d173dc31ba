#!/usr/bin/env bash
# Installs what is missing, builds the program, lays down its folder (the
# delivered database and the Print templates, only where missing) and starts it.
# JOBS=N caps the compiler jobs of the build (default: every processor, nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0*) echo "JOBS must be a whole number of 1 or more, not '$jobs'" >&2; exit 2 ;;
esac
bash scripts/deps.sh
# The program folder (the database, its copies and logs) is this user's alone.
umask 077
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFEE_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$jobs" --target feereceipts-app program-folder
exe=build-release/program/feereceipts
exec bash scripts/startprogram.sh "$exe" "$@"
