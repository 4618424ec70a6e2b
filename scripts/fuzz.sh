#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs them all at once for
# $1 seconds each (default 60) with libFuzzer seed $2 (default 1, printed in
# the log), from the seed corpora that fuzz/make_seeds.py writes from the
# test fixtures, the bundled examples and every earlier finding
# (fuzz/regressions/; the sanitizer build replays all of them as tests). Any
# crash, leak, hang (one input running 60 s, far beyond what any input takes
# on a loaded machine), or excess memory (512 MB in one allocation, 4 GB
# resident) fails the run; its input is left in build-fuzz/findings/. Working
# corpora grow in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUSINESS_FUZZ=1 scripts/bootstrap.sh --deps-only
seconds=${1:-60}
seed=${2:-1}
build=${BUSINESS_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSINESS_FUZZ=ON \
  -DBUSINESS_BUILD_ADDON=OFF -DBUSINESS_BUILD_TESTS=OFF -DBUSINESS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build $build -j"$(nproc)"

rm -rf $build/seeds $build/findings $build/logs
python3 fuzz/make_seeds.py $build/seeds
mkdir -p $build/findings $build/logs

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp

echo "fuzz: libFuzzer seed $seed, $seconds s per target, all at once; findings in $build/findings/"
declare -A dict=([escpos_renderer]=template [wifi_renderer]=template [gbk_codec]=gbk
                 [code128]=code128 [image]=image [placeholder]=placeholder)
pids=()
for target in "${!dict[@]}"; do
  mkdir -p $build/corpus/$target
  $build/fuzz/${target}_fuzz -seed="$seed" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -malloc_limit_mb=512 \
    -print_final_stats=1 \
    -dict=fuzz/dict/${dict[$target]}.dict -artifact_prefix=$build/findings/$target- \
    $build/corpus/$target $build/seeds/$target >$build/logs/$target.log 2>&1 &
  pids+=("$!:$target")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  target=${entry#*:}
  if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
  stats=$(grep -E '^#[0-9]+.*(DONE|pulse)' $build/logs/$target.log | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+|exec/s: [0-9]+' | tr '\n' ' ')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' $build/logs/$target.log)
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' $build/logs/$target.log)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' $build/logs/$target.log)
  echo "fuzz $target: $status, ${runs:-?} runs, ${stats% }, slowest input ${slowest:-?} s, peak ${rss:-?} MB"
  [ $status = ok ] || tail -n 60 $build/logs/$target.log
done
ls $build/findings
exit $failed
