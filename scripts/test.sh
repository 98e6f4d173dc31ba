#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (the libraries shared, so that the test programs
# share one copy of them on disk), the benchmarks included (built, not run, so
# that none falls behind the code), and runs the whole test suite through CTest.
# JOBS=N caps the compiler jobs of the build and the tests run at once
# (default: every processor, nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0*) echo "JOBS must be a whole number of 1 or more, not '$jobs'" >&2; exit 2 ;;
esac
bash scripts/deps.sh
fuzz=OFF
command -v clang++ >/dev/null 2>&1 && fuzz=ON
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFEE_SANITIZE=ON -DFEE_SHARED_LIBRARIES=ON -DFEE_FUZZ=$fuzz -DFEE_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j "$jobs"
