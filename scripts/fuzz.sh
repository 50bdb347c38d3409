#!/usr/bin/env bash
# Fuzzes the readers: builds the targets of tests/fuzz with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz/), then runs
# each named target (all of them by default) for a while, one process each,
# starting from its committed corpus. New inputs that reach new code go to
# build-fuzz/corpus/<Name>/ (the committed corpus is not touched); an input
# that breaks a target is written as build-fuzz/findings/<Name>/crash-...
# and the run of that target stops there.
#
#   scripts/fuzz.sh [Name ...]        e.g. scripts/fuzz.sh ImageFuzz SavesFuzz
#   HALVARON_FUZZ_SECONDS  time per target (default 60)
#   HALVARON_JOBS          parallel compile jobs (default: all cores)
#   HALVARON_FUZZ_ARGS     more libFuzzer options (e.g. "-max_len=65536")
#
# A finding is mended in the reader, tested in the reader's table-driven test,
# and its input committed as tests/fuzz/corpus/<Name>/finding-<what>, so
# ./test.sh replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
HALVARON_NEED_CLANG=1 ./scripts/install-deps.sh
build=${HALVARON_FUZZ_BUILD:-build-fuzz}
jobs=${HALVARON_JOBS:-$(nproc)}
seconds=${HALVARON_FUZZ_SECONDS:-60}

# Every object is instrumented for coverage; only the targets link libFuzzer.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHALVARON_SANITIZE=ON -DHALVARON_FUZZ=ON -DHALVARON_WERROR=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

if [ $# -eq 0 ]; then
  set -- $(cd tests/fuzz && ls -- *Fuzz.cpp | sed 's/\.cpp$//')
fi
failed=()
for name in "$@"; do
  program="$build/tests/fuzz/fuzz_$name"
  [ -x "$program" ] || { echo "fuzz: no target $name" >&2; exit 2; }
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  echo "fuzz: $name for ${seconds}s"
  # -close_fd_mask=1: the readers' log lines would cost more than the reading.
  if ! "$program" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" ${HALVARON_FUZZ_ARGS:-} \
      "$build/corpus/$name" "tests/fuzz/corpus/$name"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (see $build/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
