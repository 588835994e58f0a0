#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $ZEVEZ_FUZZ_BUILD) and runs each
# for a fixed time ($ZEVEZ_FUZZ_SECONDS, default 20). A fuzz/fuzz_NAME.args file adds libFuzzer
# arguments for fuzz_NAME. Exits non-zero at the first target that finds a fault; the input
# that shows it is left in the build folder's artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEVEZ_FUZZ_BUILD:-build-fuzz}
seconds=${ZEVEZ_FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -DZEVEZ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$build" --target zevez_fuzz -j"$(nproc)"

mkdir -p "$build/artifacts"
for source in fuzz/fuzz_*.cc; do
  name=$(basename "$source" .cc)
  args=()
  [ -f "fuzz/$name.args" ] && read -r -a args <"fuzz/$name.args"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  status=0
  "$build/fuzz/$name" "${args[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" >"$build/$name.log" 2>&1 || status=$?
  tail -n 12 "$build/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh: $name found a fault (exit $status); see $build/$name.log and" \
      "$build/artifacts/" >&2
    exit 1
  fi
done
