# Steps of the scripted player: the virtual X server, the game started as `make run` starts it,
# input through xdotool, captures (the game's own on F9 and X dumps of its window) and the
# checks. Sourced by run_player.sh and soak.sh.

W=1024
H=768
TITLE="3D Ruvex"

# Starts Xvfb on a free display and makes the session's folders: out (kept: captures, stderr,
# sound, X dumps), tmp (the user tree under XDG_DATA_HOME, the runtime folder).
begin_session() {
  build=$1
  out=$build/$2
  check=$build/tests/e2e_check
  points_tool=$build/tests/e2e_points
  rm -rf "$out"
  mkdir -p "$out"
  tmp=$(mktemp -d)
  export XDG_DATA_HOME=$tmp/xdg
  export XDG_RUNTIME_DIR=$tmp/runtime
  mkdir -p "$XDG_DATA_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  saves=$XDG_DATA_HOME/ruvex/saves
  captures=$XDG_DATA_HOME/ruvex/captures
  start_folder=$build
  game_pid=""
  xvfb_pid=""
  failures=0
  trap end_session_on_exit EXIT
  Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp 3>"$tmp/display" 2>"$out/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
  done
  [ -s "$tmp/display" ] || fail_now "Xvfb did not start (see $out/xvfb.log)"
  export DISPLAY=:$(cat "$tmp/display")
  "$points_tool" $W $H "$build/data" >"$out/points" || fail_now "no click points"
}

fail_now() {
  echo "e2e: $*" >&2
  exit 1
}

# Runs a check; a failure is reported and counted, the run goes on.
expect() {
  local what=$1
  shift
  if "$@" >>"$out/checks.log" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what" >&2
    tail -n 2 "$out/checks.log" >&2
    failures=$((failures + 1))
  fi
}

data_fingerprint() {
  (cd "$build/data" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum)
}

start_folder_listing() {
  ls -A "$start_folder"
}

# Starts the game from the build tree as `make run` does; its stderr goes to out/stderrRUN and
# its sound to out/audioRUN.raw.
start_game() {
  run=$1
  local audio=${SDL_AUDIODRIVER_FOR_RUN:-disk}
  (cd "$build" && exec env SDL_AUDIODRIVER="$audio" SDL_DISKAUDIOFILE="$out/audio$run.raw" \
    LIBGL_ALWAYS_SOFTWARE=1 ./ruvex) >/dev/null 2>"$out/stderr$run" &
  game_pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name "$TITLE" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended before its window showed"
    sleep 0.1
  done
  [ -n "$window" ] || fail_now "run $run: no window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# The point NAME of the layout (from e2e_points).
point() {
  awk -v n="$1" '$1 == n { print $2, $3 }' "$out/points"
}

click_at() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.3
}

click() {
  local p
  p=$(point "$1")
  [ -n "$p" ] || fail_now "no point named $1"
  # shellcheck disable=SC2086
  click_at $p
}

key() {
  xdotool key --delay 80 "$@"
  sleep 0.2
}

capture_count() {
  find "$captures" -maxdepth 1 -name 'screenshot*.tga' 2>/dev/null | wc -l
}

# F9: the game writes the next screenshotNNNN.tga; it is copied to out/NAME.tga with an X dump
# of the window beside it (out/NAME.xwd) and the newest X dump as out/last.xwd.
capture() {
  local before next
  before=$(capture_count)
  next=$(printf '%s/screenshot%04d.tga' "$captures" "$before")
  key F9
  for _ in $(seq 200); do
    [ -s "$next" ] && break
    sleep 0.05
  done
  [ -s "$next" ] || fail_now "run $run: F9 left no $next"
  sleep 0.2
  cp "$next" "$out/$1.tga"
  xwd -id "$window" -silent >"$out/$1.xwd"
  cp "$out/$1.xwd" "$out/last.xwd"
}

check_capture() {
  expect "capture $1 is a 24-bit ${W}x${H} picture" "$check" tga "$out/$1.tga" $W $H
}

# The main menu shows once the logo intro has played out and the start-up slides are passed:
# F9 is answered only by the main loop, so it is pressed every 2 s until a capture comes; a
# slide still showing after 30 s is skipped with Escape, as a player would.
wait_for_main_menu() {
  local waited=0 escaped=0 before
  xdotool mousemove --sync 10 10
  while [ "$waited" -lt 120 ]; do
    before=$(capture_count)
    xdotool key F9
    sleep 2
    waited=$((waited + 2))
    if [ "$(capture_count)" -gt "$before" ]; then
      sleep 0.5
      return 0
    fi
    if [ "$waited" -ge 30 ] && [ "$escaped" = 0 ]; then
      xdotool key Escape
      escaped=1
    fi
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended before its main menu"
  done
  fail_now "run $run: no main menu within 120 s"
}

# The main menu drawn by the shell without a display, at the same size from the same data.
headless_menu_capture() {
  (cd "$build" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$tmp/headless" \
    "$points_tool" $W $H "$build/data" --capture-menu "$1") >>"$out/checks.log" 2>&1 ||
    fail_now "the headless main menu could not be drawn"
}

# Asks the game to end as a closed window would, and waits for it.
end_game_by_signal() {
  kill -"$1" "$game_pid" 2>/dev/null || true
  wait_for_game_end
}

wait_for_game_end() {
  local limit=${1:-20}
  for _ in $(seq $((limit * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    echo "FAIL run $run: the game did not end within ${limit} s" >&2
    failures=$((failures + 1))
    kill -KILL "$game_pid" 2>/dev/null || true
  fi
  set +e
  wait "$game_pid"
  game_status=$?
  set -e
  game_pid=""
}

# Exit status 0 and a clean stderr. SDL's disk audio driver announces itself on every start
# (the sound capture asks for that driver), so its two notice lines are the only ones allowed;
# with EXPECTED given, stderr holds exactly one more line naming it.
expect_clean_exit() {
  local run=$1 expected=${2:-}
  expect "run $run exits with status 0" test "$game_status" = 0
  local lines
  lines=$(grep -v '^CRITICAL: You are using the SDL disk i/o audio driver!$' "$out/stderr$run" |
    grep -v '^CRITICAL:  Writing to file \[' || true)
  if [ -z "$expected" ]; then
    expect "run $run leaves stderr empty" test -z "$lines"
  else
    expect "run $run names the $expected fault in one line" \
      bash -c '[ "$(printf "%s\n" "$1" | wc -l)" = 1 ] && printf "%s" "$1" | grep -qi "$2"' _ "$lines" "$expected"
  fi
  [ -n "$lines" ] && printf 'run %s stderr:\n%s\n' "$run" "$lines" >>"$out/checks.log"
  return 0
}

end_session_on_exit() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${tmp:-}" ] && rm -rf "$tmp"
  return 0
}

end_session() {
  if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures check(s) failed; captures, stderr and sound are in $out" >&2
    exit 1
  fi
  echo "e2e: every check holds"
}
