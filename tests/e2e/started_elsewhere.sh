#!/usr/bin/env bash
# The real program started from a folder that holds no data set, as `cd / && path/to/ruvex`: it
# finds the data set beside itself, says on stderr which folder it uses, runs, and ends cleanly
# on SIGTERM (the second time on SIGHUP, as when its terminal closes) with its settings saved and
# the start folder left as it was; unless the caller set LP_NUM_THREADS, no rasteriser thread
# runs. Once from an empty folder, once from one whose data/ holds only texts (as the project's
# own folder does), which is no data set.
# Usage: started_elsewhere.sh BUILD_DIR (SDL's offscreen video and dummy audio drivers).
set -uo pipefail
build=$(cd "${1:?usage: started_elsewhere.sh BUILD_DIR}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The software renderer on the drawing thread, as in the test programs, unless the caller chose
# otherwise (its rasteriser threads may write into a frame's freed fence).
lp_threads_chosen=${LP_NUM_THREADS+set}
: "${LP_NUM_THREADS:=0}"
export LP_NUM_THREADS

# start_in FOLDER LINE SIGNAL: starts the game in FOLDER, expects LINE on stderr, and ends it
# with SIGNAL (TERM, or HUP as when its terminal closes), after which it must have saved.
start_in() {
  local start=$1 line=$2 signal=$3 pid status before
  export XDG_DATA_HOME=$tmp/xdg-$(basename "$start")
  before=$(cd "$start" && find . | sort)
  (cd "$start" && exec "$build/ruvex") >/dev/null 2>"$tmp/stderr" &
  pid=$!
  fail() {
    echo "started elsewhere ($start): $*" >&2
    sed 's/^/  stderr: /' "$tmp/stderr" >&2
    kill -KILL "$pid" 2>/dev/null
    exit 1
  }
  local deadline=$(($(date +%s) + 120))
  until grep -q "using" "$tmp/stderr" || ! kill -0 "$pid" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; do
    sleep 0.1
  done
  grep -qxF "$line" "$tmp/stderr" || fail "no line naming the data set used"
  # The game runs on for two seconds of its own processor time (however busy the machine is)
  # without ending by itself.
  cpu_seconds() {
    awk '{ print int(($14 + $15) / ticks) }' ticks="$(getconf CLK_TCK)" "/proc/$pid/stat" 2>/dev/null
  }
  deadline=$(($(date +%s) + 120))
  until [ "$(cpu_seconds || echo 0)" -ge 2 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
    [ "$(date +%s)" -lt "$deadline" ] || fail "the game did not run for two seconds of processor time within 120 s"
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
  # Unless the caller chose a number, the software renderer draws on the game's own thread.
  if [ -z "$lp_threads_chosen" ] && grep -qs llvmpipe /proc/"$pid"/task/*/comm; then
    fail "rasteriser threads run although LP_NUM_THREADS was not set"
  fi
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "exit status $status after SIG$signal"
  [ -f "$XDG_DATA_HOME/ruvex/saves/config.txt" ] || fail "no config.txt saved"
  [ "$(cd "$start" && find . | sort)" = "$before" ] || fail "the start folder changed: $(cd "$start" && find . | sort)"
  echo "ok   started from $start, the game ran on $build/data"
}

mkdir "$tmp/elsewhere"
start_in "$tmp/elsewhere" "3D Ruvex: no data set in $tmp/elsewhere; using $build/data" TERM
mkdir -p "$tmp/texts/data/scripts"
cp "$build/data/textes0.txt" "$tmp/texts/data/"
cp "$build/data/scripts/scriptprincipal.txt" "$tmp/texts/data/scripts/"
start_in "$tmp/texts" "3D Ruvex: $tmp/texts/data is not a whole data set (it lacks dataset.txt); using $build/data" HUP
