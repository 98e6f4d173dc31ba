#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
fuzz=OFF
command -v clang++ >/dev/null 2>&1 && fuzz=ON
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFEE_SANITIZE=ON -DFEE_FUZZ=$fuzz >/dev/null
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j "$(nproc)"
