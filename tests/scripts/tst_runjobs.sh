#!/usr/bin/env bash
# JOBS=N caps the compiler jobs of scripts/run.sh's build, as it does for
# scripts/test.sh; without it the build uses every processor, and a JOBS that
# is no whole number of 1 or more stops the script before anything is done.
# The script runs in a copy of its folder whose deps.sh and startprogram.sh
# only note that they ran, with a cmake that notes its arguments.
#   tst_runjobs.sh RUN_SH
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$run" "$work/tree/scripts/run.sh"
echo 'echo deps >>"$NOTES"' >"$work/tree/scripts/deps.sh"
echo 'echo started >>"$NOTES"' >"$work/tree/scripts/startprogram.sh"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$NOTES"
STUB
chmod +x "$work/bin/cmake"
export NOTES=$work/notes

# Runs the copy with JOBS as given ("unset": none); its exit status.
runWith() {
  : >"$NOTES"
  local status=0
  if [ "$1" = unset ]; then
    env -u JOBS PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" >"$work/out" 2>&1 || status=$?
  else
    JOBS=$1 PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" >"$work/out" 2>&1 || status=$?
  fi
  return $status
}

fail() { echo "$1"; echo "--- notes:"; cat "$NOTES"; echo "--- output:"; cat "$work/out"; exit 1; }

runWith 3 || fail "JOBS=3: the script failed"
grep -q -- "--build build-release -j 3 " "$NOTES" || fail "JOBS=3 did not cap the build at 3 jobs"
grep -q started "$NOTES" || fail "JOBS=3: the program was not started"

runWith unset || fail "without JOBS: the script failed"
grep -q -- "--build build-release -j $(nproc) " "$NOTES" || fail "without JOBS the build did not use every processor"

for bad in 0 abc -1 2x 03; do
  status=0
  runWith "$bad" || status=$?
  [ "$status" -eq 2 ] || fail "JOBS='$bad': ended with $status, not 2"
  grep -q "JOBS must be a whole number of 1 or more" "$work/out" || fail "JOBS='$bad': no reason given"
  [ ! -s "$NOTES" ] || fail "JOBS='$bad': something was done"
done
echo ok
