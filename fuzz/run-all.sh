#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus for a while and fails if any
# of them finds a crash, a leak, a hang or a broken invariant.
#
#   fuzz/run-all.sh BUILD_DIR SECONDS
#   fuzz/run-all.sh build/fuzz 20
#
# BUILD_DIR is a built tree of the fuzz preset (cmake --preset fuzz, then
# cmake --build --preset fuzz); the targets are BUILD_DIR/bin/fuzz_<name>,
# one for each folder fuzz/corpus/fuzz_<name>/.  Each target fuzzes a
# temporary copy of its seeds, so the committed corpus never changes.
# Whatever a target finds is kept under BUILD_DIR/fuzz-findings/<target>/,
# with its log; rerunning the target on a kept file reproduces the finding.
set -uo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "$0: no build directory $1" >&2; exit 2; }
seconds=$2
corpus_root=$(cd "$(dirname "$0")" && pwd)/corpus

work=$(mktemp -d "${TMPDIR:-/tmp}/toolbelt-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The targets are built to stop at the first undefined behaviour; its report
# should say where it came from.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

failed=()
ran=0
for seeds in "$corpus_root"/fuzz_*/; do
  target=$(basename "$seeds")
  binary=$build_dir/bin/$target
  if [ ! -x "$binary" ]; then
    echo "$target: not built ($binary missing)"
    failed+=("$target (not built)")
    continue
  fi
  findings=$build_dir/fuzz-findings/$target
  rm -rf "$findings"
  mkdir -p "$findings" "$work/$target"
  cp "$seeds"/* "$work/$target"/ 2>/dev/null || true
  log=$findings/log.txt

  start=$SECONDS
  # A run stops at its first finding.  No single input may take ten seconds.
  # Inputs may grow to 16 KiB, past the lengths up to which the decoders keep
  # their buffers on the stack.
  "$binary" -max_total_time="$seconds" -timeout=10 -max_len=16384 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work/$target" >"$log" 2>&1
  rc=$?
  ran=$((ran + 1))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # What a target says about the platform it runs on.
  sed -n "s/^note: /$target: note: /p" "$log" | sort -u
  if [ "$rc" -eq 0 ]; then
    echo "$target: no finding, ${runs:-?} inputs in $((SECONDS - start))s"
    rm -rf "$findings"
  else
    echo "$target: FAILED (exit $rc) after $((SECONDS - start))s; log and input in $findings"
    # The report: from the first sanitizer or invariant line to the end.
    awk '/invariant broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:/ { p = 1 } p' "$log" |
      head -n 60
    for input in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
      [ -e "$input" ] && echo "  reproduce: $binary $input"
    done
    failed+=("$target")
  fi
done

if [ "$ran" -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then
  echo "$0: no seed corpus under $corpus_root" >&2
  exit 2
fi
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: $ran targets, no finding"
