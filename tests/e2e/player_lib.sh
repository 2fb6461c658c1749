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
  "$points_tool" $W $H "$build" >"$out/points" 2>>"$out/checks.log" || fail_now "no click points"
  language=0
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

# The point NAME of the layout (from e2e_points); a point that moves with the language's texts
# is looked up for the language the game shows now.
point() {
  awk -v n="$1" -v l="$1.$language" '$1 == n || $1 == l { print $2, $3; exit }' "$out/points"
}

# Moves the pointer to X Y and waits until it is there. xdotool's --sync waits for a motion
# event, which never comes when the pointer already stands at the point (it gives up after 15
# s), so an unneeded move is left out.
move_pointer() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" = "$1" ] && [ "$Y" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}

click_at() {
  move_pointer "$1" "$2"
  xdotool click 1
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
  dump_window "$1"
}

check_capture() {
  expect "capture $1 is a 24-bit ${W}x${H} picture" "$check" tga "$out/$1.tga" $W $H
}

# X dump of the window to out/NAME.xwd (and out/last.xwd).
dump_window() {
  xwd -id "$window" -silent >"$out/$1.xwd" 2>>"$out/checks.log" || return 1
  cp "$out/$1.xwd" "$out/last.xwd"
}

# True when the window shows the pointer picture with its corner at X Y: only the main loop draws
# it, so it tells the menus from the logo intro and the start-up slides.
pointer_shown() {
  dump_window probe && "$check" pointer "$out/probe.xwd" "$build/data/gfx/divers/mouse.png" "$1" "$2" >/dev/null 2>&1
}

# The logo intro plays out on its own; the start-up slide that follows is skipped with Escape, as
# a player would, once the window has stayed without the pointer for the intro's length. The
# main menu is there when the pointer shows at its place.
wait_for_main_menu() {
  local started escapes=0 escape_at
  started=$(date +%s)
  # Escape at these seconds after the window showed: the first run lets the intro play out
  # and skips the slide; later runs skip the intro and then the slide.
  local -a plan
  if [ "${1:-}" = skip-intro ]; then plan=(1 3); else plan=("${INTRO_SECONDS:-8}"); fi
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  while [ $(($(date +%s) - started)) -lt 120 ]; do
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended before its main menu"
    # shellcheck disable=SC2046
    if pointer_shown $(point corner); then
      # The menu's first frames fade in; a second later it stands still.
      sleep 1
      return 0
    fi
    escape_at=${plan[$escapes]:-}
    if [ -n "$escape_at" ] && [ $(($(date +%s) - started)) -ge "$escape_at" ]; then
      key Escape
      escapes=$((escapes + 1))
    fi
    sleep 0.5
  done
  fail_now "run $run: no main menu within 120 s"
}

# Waits (at most 30 s) until the window, with the pointer in its corner, shows a picture like
# REFERENCE (a dump of the same screen taken so): the fades of the pages run by frames, which are slow on a software renderer.
wait_for_screen_like() {
  local i
  for i in $(seq 60); do
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended while a screen was awaited"
    # shellcheck disable=SC2046
    move_pointer $(point corner)
    sleep 0.2
    dump_window probe && "$check" same "$out/probe.xwd" "$1" 24 0.005 >/dev/null 2>&1 && return 0
    # A page that missed its click (given before it had faded in) is clicked again, in the
    # corner where no menu item lies.
    [ $((i % 10)) = 0 ] && xdotool click 1
    sleep 0.5
  done
  fail_now "run $run: the window never came to look like $1"
}

# The closing page waits for Enter or a click once it has faded in: the answer is given every
# second or so until the program has ended (at most 30 s).
leave_closing_page() {
  local i
  for i in $(seq 30); do
    kill -0 "$game_pid" 2>/dev/null || break
    [ "$i" = 2 ] && dump_window "closing_page$run"
    if [ "$1" = click ]; then xdotool click 1; else xdotool key Return; fi
    sleep 1
  done
  wait_for_game_end
}

# The main menu drawn by the shell without a display, at the same size from the same data.
headless_menu_capture() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$tmp/headless" \
    "$points_tool" $W $H "$build" --capture-menu "$1" >>"$out/checks.log" 2>&1 ||
    fail_now "the headless main menu could not be drawn"
}

# highscores.dat with every table holding ten entries of score 0 (6 tables of 10 entries).
write_zero_scores() {
  head -c 7920 /dev/zero >"$1"
}

# Mouse movement by DX DY pixels: in play the game puts the pointer back at the centre after
# every move, so each move is a steer of the paddle.
steer() {
  xdotool mousemove_relative --sync -- "$1" "$2" 2>/dev/null || xdotool mousemove_relative -- "$1" "$2"
  sleep 0.05
}

# Stage 1 after a new game: the reveal, a click that launches the ball, some steering, a
# capture, the pause (P) and its end.
play_stage_one() {
  sleep "${REVEAL_SECONDS:-6}"
  xdotool click 1
  local i
  for i in 1 2 3 4 5 6; do
    steer 40 0
    sleep 0.2
    steer -40 0
    sleep 0.2
  done
  capture play_stage1
  check_capture play_stage1
  # Themes 1 and 4 share their hues with the blue and purple backdrops, so the bricks are told
  # by the hues of themes 2 and 3, which no backdrop or menu shows.
  expect "stage 1 shows bricks in the theme's colours" "$check" hue "$out/play_stage1.tga" 0.001 \
    "$build/data/gfx/briques/relief2_0.png" "$build/data/gfx/briques/relief3_0.png"
  key p
  sleep 1
  capture paused
  sleep 1
  capture paused_later
  expect "the pause holds the play frame" "$check" same "$out/paused.tga" "$out/paused_later.tga" 24 0.02
  key p
  sleep 0.5
}

# Keeps the paddle against the left wall until the game-over insertion has written the
# player's name into highscores.dat (at most LIMIT seconds).
lose_every_life() {
  local limit=$1 started
  started=$(date +%s)
  while [ $(($(date +%s) - started)) -lt "$limit" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended during play"
    steer -300 0
    if "$check" scores "$saves/highscores.dat" PLAYER1 >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.5
  done
  echo "FAIL run $run: the last life was not lost within $limit s" >&2
  failures=$((failures + 1))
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
# with EXPECTED given (an extended regular expression), stderr holds exactly one more line,
# which matches it.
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
      bash -c '[ "$(printf "%s\n" "$1" | wc -l)" = 1 ] && printf "%s" "$1" | grep -Eqi "$2"' _ "$lines" "$expected"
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
