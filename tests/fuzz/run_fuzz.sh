#!/bin/sh
# Builds the record-engine fuzz target (tests/fuzz/record_engine_fuzz.cc) with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and runs it for a
# bounded time over the checked-in seed corpus.
#
#   tests/fuzz/run_fuzz.sh [BUILD_DIR]
#
# BUILD_DIR (default: build-fuzz in the source root) receives the binary, the
# working corpus (new inputs; the seeds in tests/fuzz/corpus are never
# modified) and any crash artifacts. FUZZ_SECONDS (default 30) bounds the run;
# CXX_FUZZ (default clang++) is the compiler. Exits non-zero when the build
# fails or the fuzzer finds a crash, a failed check, a leak or a hang.
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-"$ROOT/build-fuzz"}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
CXX=${CXX_FUZZ:-clang++}
SECONDS_TO_RUN=${FUZZ_SECONDS:-30}

# The record engine: every library source of records/ (not the tests), the
# platform's OS layer (for its error numbers) and the in-memory OS of the tests.
SOURCES=""
for src in "$ROOT"/records/*.cc; do
  case "$src" in *_test.cc) continue ;; esac
  SOURCES="$SOURCES $src"
done
for src in "$ROOT"/platform/*_posix.cc; do
  SOURCES="$SOURCES $src"
done
SOURCES="$SOURCES $ROOT/tests/fake_os.cc"

echo "run_fuzz: building $OUT/record_engine_fuzz"
# shellcheck disable=SC2086  # SOURCES is a list of paths without blanks
"$CXX" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -ffp-contract=off -I"$ROOT" \
  "$ROOT/tests/fuzz/record_engine_fuzz.cc" $SOURCES -pthread \
  -o "$OUT/record_engine_fuzz"

mkdir -p "$OUT/corpus" "$OUT/artifacts"
echo "run_fuzz: fuzzing for ${SECONDS_TO_RUN}s"
# The first corpus directory takes the new inputs; the seeds are read only.
status=0
"$OUT/record_engine_fuzz" "$OUT/corpus" "$ROOT/tests/fuzz/corpus" \
  -max_total_time="$SECONDS_TO_RUN" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$OUT/artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "run_fuzz: FAILED (exit status $status); artifacts in $OUT/artifacts" >&2
  exit "$status"
fi
echo "run_fuzz: no crash"
