#!/usr/bin/env bash
# Fresh fuzzing of every libFuzzer target the fuzz/ folder builds.
#   tools/fuzz.sh run    each target for FUZZ_SECONDS (default 60) on new inputs, FUZZ_JOBS
#                        (default: one per core) at once, each starting from a copy of its
#                        committed corpus; one line per target; exit 1 when anything was found
#   tools/fuzz.sh merge  folds the inputs of the last run that add coverage into fuzz/corpus/
# The build is build-fuzz/ (override with FUZZ_BUILD), configured like CI's sanitizer build.
# FUZZ_TARGETS="name ..." limits either command to those targets.
# Every crash, time-out, leak or out-of-memory input stays in build-fuzz/fuzz-run/<name>/ with
# the command that reproduces it in build-fuzz/fuzz-run/<name>/reproduce, until the next run of
# that target replaces its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-run}
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
build_jobs=${JOBS:-$(nproc)}
# Per-input time limit: an input that runs longer is a finding (a hang or unbounded work).
timeout=${FUZZ_TIMEOUT:-25}
case $build in
/*) ;;
*) build=$root/$build ;;
esac
runs=$build/fuzz-run

case $mode in
run | merge) ;;
*)
  echo "usage: tools/fuzz.sh run|merge" >&2
  exit 2
  ;;
esac
for n in "$seconds" "$jobs" "$build_jobs" "$timeout"; do
  if ! [[ $n =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: FUZZ_SECONDS, FUZZ_JOBS, JOBS and FUZZ_TIMEOUT must be positive whole numbers (got '$n')" >&2
    exit 2
  fi
done

bash tools/configure_sanitized.sh "$build"
# Only the fuzz folder's programs (and the libraries they link), not the tests.
cmake --build "$build" -j "$build_jobs" --target fuzz/all

# The programs the fuzz folder builds now, as the build knows them: a program left behind by a
# target that no longer exists is not run.
targets=()
while read -r t; do
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" ${t#fuzz/fuzz_} "* ]]; then
    continue
  fi
  [ -x "$build/$t" ] && targets+=("$build/$t")
done < <(ninja -C "$build" -t targets all | sed -n -E 's#^(fuzz/fuzz_[^:/]+): CXX_EXECUTABLE_LINKER.*#\1#p' | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets to run in $build/fuzz${FUZZ_TARGETS:+ named $FUZZ_TARGETS}" >&2
  exit 1
fi

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# A number from libFuzzer's last status line ("#<runs> <WHAT> cov: .. ft: .. corp: ..") whose
# first word matches `what`: `field` is cov or ft, or "runs" for the count after '#'.
stat_of() { # log what field
  local line
  line=$(grep -a -E "^#[0-9]+[[:space:]]+$2 " "$1" | tail -n 1) || true
  if [ "$3" = runs ]; then
    sed -E 's/^#([0-9]+).*/\1/;t;d' <<<"$line"
  else
    sed -E "s/.* $3: ([0-9]+).*/\1/;t;d" <<<"$line"
  fi
}

fuzz_one() { # target
  local target=$1 name=${1##*/fuzz_}
  local dir=$runs/$name corpus=fuzz/corpus/$name
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  if [ -d "$corpus" ]; then
    cp -R "$corpus"/. "$dir/corpus"/
  fi
  local status=0
  # Output of the code under test is dropped (close_fd_mask); libFuzzer's own lines and any
  # sanitizer report still reach the log.
  "$target" -max_total_time="$seconds" -timeout="$timeout" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/log" 2>&1 || status=$?

  local found=() f
  for f in "$dir"/findings/crash-* "$dir"/findings/timeout-* "$dir"/findings/leak-* \
    "$dir"/findings/oom-*; do
    [ -e "$f" ] && found+=("$f")
  done
  : >"$dir/reproduce"
  for f in "${found[@]}"; do
    echo "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $target -timeout=$timeout $f" >>"$dir/reproduce"
  done

  # Coverage from the status lines: after the corpus was read (INITED) and at the end (DONE,
  # or the last line of any kind when the run stopped at a finding).
  local start_cov end_cov end_ft start_n end_n total last='[A-Za-z]+'
  start_cov=$(stat_of "$dir/log" INITED cov)
  grep -a -q -E '^#[0-9]+[[:space:]]+DONE ' "$dir/log" && last=DONE
  end_cov=$(stat_of "$dir/log" "$last" cov)
  end_ft=$(stat_of "$dir/log" "$last" ft)
  total=$(sed -E 's/^stat::number_of_executed_units: ([0-9]+).*/\1/;t;d' "$dir/log" | tail -n 1)
  [ -n "$total" ] || total=$(stat_of "$dir/log" "$last" runs)
  start_n=0
  [ -d "$corpus" ] && start_n=$(find "$corpus" -type f | wc -l)
  end_n=$(find "$dir/corpus" -type f | wc -l)
  local line
  line=$(printf '%-20s %10s runs  cov %6s (+%s)  ft %6s  corpus %4d (+%d)' "$name" "${total:-?}" \
    "${end_cov:-?}" "$((${end_cov:-0} - ${start_cov:-${end_cov:-0}}))" "${end_ft:-?}" "$end_n" \
    "$((end_n - start_n))")
  if [ ${#found[@]} -gt 0 ]; then
    line+="  FOUND ${#found[@]}: ${found[*]##*/}; reproduce: $dir/reproduce"
  elif [ "$status" -ne 0 ]; then
    line+="  FAILED (exit $status, no input kept): see $dir/log"
  else
    line+="  nothing found"
  fi
  echo "$line" | tee "$dir/summary"
}

merge_one() { # target
  local target=$1 name=${1##*/fuzz_}
  local dir=$runs/$name corpus=fuzz/corpus/$name
  if [ ! -d "$dir/corpus" ]; then
    printf '%-20s no inputs from a run to merge\n' "$name"
    return 0
  fi
  mkdir -p "$corpus"
  local before after
  before=$(find "$corpus" -type f | wc -l)
  if ! "$target" -merge=1 -timeout="$timeout" -close_fd_mask=3 "$corpus" "$dir/corpus" \
    >"$dir/merge.log" 2>&1; then
    printf '%-20s merge failed: see %s\n' "$name" "$dir/merge.log"
    return 1
  fi
  after=$(find "$corpus" -type f | wc -l)
  printf '%-20s %d inputs added to %s (%d now)\n' "$name" "$((after - before))" "$corpus" "$after"
}

if [ "$mode" = merge ]; then
  failed=0
  for t in "${targets[@]}"; do merge_one "$t" || failed=1; done
  exit $failed
fi

mkdir -p "$runs"
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$t" &
done
wait

found=0
for t in "${targets[@]}"; do
  name=${t##*/fuzz_}
  if [ ! -f "$runs/$name/summary" ]; then
    printf '%-20s no summary: the run stopped early, see %s\n' "$name" "$runs/$name/log"
    found=$((found + 1))
  elif ! grep -q ' nothing found$' "$runs/$name/summary"; then
    found=$((found + 1))
  fi
done
if [ $found -gt 0 ]; then
  echo "fuzz: $found of ${#targets[@]} targets found something; inputs and commands in $runs/<name>/" >&2
  exit 1
fi
echo "fuzz: nothing found in ${#targets[@]} targets"
