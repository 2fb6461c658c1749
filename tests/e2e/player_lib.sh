# Steps of the scripted player: the virtual X server, the game started as `make run` starts it,
# input through xdotool, captures (the game's own on F9 and X dumps of its window) and the
# checks. Sourced by the parts of the scripted player (player_*.sh), soak.sh and session_lock.sh.

W=1024
H=768
# The software renderer rasterises on the drawing thread, as in the test programs, unless the
# caller chose otherwise: its rasteriser threads may unlock a frame's fence after the drawing
# thread freed it, a write into freed heap. The game and the headless harness inherit it.
: "${LP_NUM_THREADS:=0}"
export LP_NUM_THREADS
TITLE="3D Ruvex"
# The longest any screen may take to come, in seconds: a busy 2-core machine drawing through
# Mesa's software GL takes many times longer than a quiet one.
SCREEN_SECONDS=${SCREEN_SECONDS:-120}
# The longest the game's window may take to open, and its start-up (the logo intro and the
# start-up slide) to reach the main menu: a start on two cores shared with busy work has been
# seen to take over 110 s before the window, and a slide to fade in for two minutes, with
# nothing wrong.
WINDOW_SECONDS=${WINDOW_SECONDS:-300}

# Begins the part NAME of the scripted player on the build folder BUILD: a session of its own
# (its X server, data home, lock and output folder BUILD/e2e/NAME), so that parts run side by
# side. Exits 77 (a skipped test) when Xvfb, xdotool or xwd is missing (tools/setup.sh installs
# them). A failed part leaves its captures, stderr, sound files and last X dump in its folder.
begin_part() {
  local name=$1 tool
  for tool in Xvfb xdotool xwd; do
    if ! command -v "$tool" >/dev/null; then
      echo "e2e: $tool is not installed (tools/setup.sh installs it); skipped"
      exit 77
    fi
  done
  build=$(cd "${2:?usage: player_$name.sh BUILD_DIR}" && pwd)
  begin_session "$build" "e2e/$name"
  data_before=$(data_fingerprint)
  start_listing=$(start_folder_listing)
}

# The checks every part makes of its session, then its end.
end_part() {
  expect "the data folder is unchanged" test "$(data_fingerprint)" = "$data_before"
  expect "no folder appears in the start folder" test "$(start_folder_listing)" = "$start_listing"
  end_session
}

# Starts Xvfb on a free display and makes the session's folders: out (kept: captures, stderr,
# sound, X dumps), tmp (the user tree under XDG_DATA_HOME, the runtime folder).
begin_session() {
  build=$1
  out=$build/$2
  # The session holds its folder until it ends: another session on the same build folder
  # would clear it as it began, under the captures and dumps this one is reading, and both
  # would write the same files. A second session stops instead. What the session
  # starts in the background closes the lock's descriptor (`{session_lock}>&-`), so the lock
  # ends with the session, not with the last of them to exit. A session killed outright leaves
  # the command it was running (a check, the pause of a wait) holding the lock a moment longer:
  # a session starting then waits up to 5 s for it.
  mkdir -p "$(dirname "$out")"
  exec {session_lock}>"$out.lock"
  flock -w 5 "$session_lock" ||
    fail_now "another session is using $out (it holds $out.lock): run one at a time in a build folder"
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
  headless_pid=""
  run=""
  failures=0
  trap end_session_on_exit EXIT
  start_xvfb
  export DISPLAY=:$(cat "$tmp/display")
  "$points_tool" $W $H "$build" >"$out/points" 2>>"$out/checks.log" || fail_now "no click points"
  language=0
}

# Starts Xvfb on the first free display and waits for it to say which. Sessions run side by
# side: a server can end before it names a display when another one is starting or ending on
# the display it picked (its log then says the server is already active). It is started again,
# a few times, rather than failing the part.
start_xvfb() {
  local attempt deadline
  for attempt in 1 2 3 4 5; do
    : >"$tmp/display"
    # -r: no key repeats. A key xdotool presses and releases would otherwise repeat when the
    # server takes the release late on a busy machine (after its repeat delay, 660 ms), and an
    # F9 or P repeated is a second capture or a second pause.
    Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp -r 3>"$tmp/display" \
      2>>"$out/xvfb.log" {session_lock}>&- &
    xvfb_pid=$!
    deadline=$(($(date +%s) + 60))
    until [ -s "$tmp/display" ]; do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
        echo "e2e: Xvfb ended before it had a display (try $attempt of 5); starting it again" >&2
        break
      fi
      [ "$(date +%s)" -lt "$deadline" ] ||
        fail_now "Xvfb gave no display within 60 s (see $out/xvfb.log)"
      sleep 0.2
    done
    [ -z "$xvfb_pid" ] || return 0
    sleep 0.5
  done
  fail_now "Xvfb could not start in 5 tries (see $out/xvfb.log)"
}

# Ends Xvfb and waits for it to be gone, so that its lock file is not left behind for a session
# starting next (bounded: KILL after 10 s).
stop_xvfb() {
  local deadline=$(($(date +%s) + 10))
  kill "$xvfb_pid" 2>/dev/null || return 0
  while kill -0 "$xvfb_pid" 2>/dev/null; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      kill -KILL "$xvfb_pid" 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
  wait "$xvfb_pid" 2>/dev/null || true
}

fail_now() {
  echo "e2e: $*" >&2
  exit 1
}

# Runs COMMAND every 0.2 s until it holds, for at most LIMIT seconds; the run stops with a
# message naming WHAT (the screen or state awaited) when it never holds or the game ends first.
wait_for() {
  local what=$1 limit=$2 deadline
  shift 2
  deadline=$(($(date +%s) + limit))
  until "$@"; do
    if [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null; then
      game_end_cause
      fail_now "${run:+run $run: }the game ended $game_end while waiting for $what"
    fi
    [ "$(date +%s)" -lt "$deadline" ] ||
      fail_now "${run:+run $run: }$what did not come within $limit s (the last X dump is $out/last.xwd)"
    sleep 0.2
  done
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
    LIBGL_ALWAYS_SOFTWARE=1 ./ruvex) >/dev/null 2>"$out/stderr$run" {session_lock}>&- &
  game_pid=$!
  window=""
  wait_for "the game's window" "$WINDOW_SECONDS" find_window
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

find_window() {
  window=$(xdotool search --name "$TITLE" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ]
}

# The point NAME of the layout (from e2e_points); a point that moves with the language's texts
# is looked up for the language the game shows now.
point() {
  awk -v n="$1" -v l="$1.$language" '$1 == n || $1 == l { print $2, $3; exit }' "$out/points"
}

# The box NAME of the layout (from e2e_points): X0 Y0 X1 Y1.
point_box() {
  awk -v n="$1" '$1 == n { print $2, $3, $4, $5; exit }' "$out/points"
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

# Moves the pointer to X Y and waits until the game draws it there (WHAT names the screen): every
# input sent before has then been taken, as the game takes each move and click at the place it
# carries, in the order sent.
pointer_to() {
  move_pointer "$1" "$2"
  wait_for "${3:-the pointer} at $1,$2" "$SCREEN_SECONDS" pointer_shown "$1" "$2"
}

# The pointer moved onto the point NAME and drawn there by the game.
pointer_on() {
  local p
  p=$(point "$1")
  [ -n "$p" ] || fail_now "no point named $1"
  # shellcheck disable=SC2086
  pointer_to $p "the pointer on $1"
}

# A click at the point NAME once the game has drawn the pointer there.
click() {
  pointer_on "$1"
  xdotool click 1
}

# A click at the point NAME, then a wait until the window has changed from what it showed
# before the click by more than MIN_SHARE of its pixels (0.0005 by default, a word redrawn):
# SCREEN names what the click leads to.
click_to() {
  pointer_on "$1"
  dump_window before_click || fail_now "run $run: no X dump of the window"
  xdotool click 1
  wait_for "$2 (after a click on $1)" "$SCREEN_SECONDS" window_differs "$out/before_click.xwd" "${3:-0.0005}"
}

window_differs() {
  dump_window probe && "$check" differs "$out/probe.xwd" "$1" 24 "$2" >/dev/null 2>&1
}

# True when the window stands still: the pointer moves from X Y and back and the game draws it
# at each place (so frames were drawn between the two dumps), and at most MAX_SHARE of the
# pixels changed.
window_still() {
  dump_window still || return 1
  pointer_to $(($1 + 40)) "$2" "the pointer moved away"
  pointer_to "$1" "$2" "the pointer moved back"
  dump_window probe && "$check" same "$out/still.xwd" "$out/probe.xwd" 24 "$3" >/dev/null 2>&1
}

# Waits until WHAT, with the pointer at X Y, stands still (at most MAX_SHARE of its pixels
# change between two dumps with frames drawn between them).
wait_for_still() {
  pointer_to "$2" "$3" "the pointer on $1"
  wait_for "$1 standing still" "$SCREEN_SECONDS" window_still "$2" "$3" "$4"
}

key() {
  xdotool key --delay 80 "$@"
}

capture_count() {
  find "$captures" -maxdepth 1 -name 'screenshot*.tga' 2>/dev/null | wc -l
}

# F9: the game writes the next screenshotNNNN.tga (its path in capture_file) and the run waits
# for it. The game writes captures whole under a temporary name and renames them: a file there
# is complete, and every input sent before F9 was taken before it was drawn.
press_capture() {
  capture_file=$(printf '%s/screenshot%04d.tga' "$captures" "$(capture_count)")
  key F9
  wait_for "the capture $1 ($capture_file)" "$SCREEN_SECONDS" test -s "$capture_file"
}

# A capture copied to out/NAME.tga with an X dump of the window beside it (out/NAME.xwd) and the
# newest X dump as out/last.xwd.
capture() {
  press_capture "$1"
  cp "$capture_file" "$out/$1.tga"
  dump_window "$1"
}

# A capture of a frame the game holds, moved to out/NAME.tga: the game takes the first free
# number, so the next capture takes this one's again.
capture_held() {
  press_capture "$1"
  mv "$capture_file" "$out/$1.tga"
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

# The main menu, waited for from the start: the logo intro plays out on its own (with
# skip-intro, Escape is sent as the window shows and the intro takes it as it starts); the
# start-up slide that follows is skipped with Escape, as a player would, once the window shows
# it. The main menu is there when the pointer shows at its place (only the main loop draws it),
# and ready once it stands still. The slide also ends on its own: an Escape that came after it
# opens the main menu's quit box, which is then answered no.
wait_for_main_menu() {
  [ "${1:-}" = skip-intro ] && key Escape
  slide_escaped=0
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  wait_for "the main menu" "$WINDOW_SECONDS" main_menu_or_slide_skipped
  # shellcheck disable=SC2046
  wait_for_still "the main menu" $(point corner) 0.001
  headless_ready
  if [ "$slide_escaped" = 1 ] && window_drawn_as "$(quit_box_picture)"; then
    echo "the Escape sent to the start-up slide opened the main menu's quit box" >>"$out/checks.log"
    click_to quit_no "the main menu (after its quit box)" 0.01
    # shellcheck disable=SC2046
    wait_for_still "the main menu" $(point corner) 0.001
  fi
}

# The headless picture of the main menu's quit box in the language shown.
quit_box_picture() {
  if [ "$language" = 0 ]; then echo quit_box; else echo quit_box_english; fi
}

# True when the window shows the pointer at its corner point; Escape is sent the first time the
# window shows the start-up slide (the first picture of data/scripts/presentation.txt).
main_menu_or_slide_skipped() {
  # shellcheck disable=SC2046
  pointer_shown $(point corner) && return 0
  if [ "$slide_escaped" = 0 ] && "$check" faded "$out/probe.xwd" "$build/data/gfx/presentation/slide1.png" 0.1 >/dev/null 2>&1; then
    key Escape
    slide_escaped=1
  fi
  return 1
}

# Waits until the window, with the pointer in its corner, shows a picture like REFERENCE (a
# dump of the same screen taken so); WHAT names the screen.
wait_for_screen_like() {
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  wait_for "${2:-the screen of $1}" "$SCREEN_SECONDS" window_like "$1"
}

window_like() {
  dump_window probe && "$check" same "$out/probe.xwd" "$1" 24 0.005 >/dev/null 2>&1
}

# Waits until the window, with the pointer in its corner, shows the screen NAME as the shell
# draws it headless (headless/NAME.tga, see headless_screens); WHAT names the screen. A box
# X0 Y0 X1 Y1 given is left out of the comparison, else the pointer's (the headless picture
# has its own pointer there). At most 0.5 % of the pixels may differ: a screen differs from its
# headless picture in a few tenths of a percent at most (the help page's turning capsules), the
# menu screens from one another in 2 % and more (the options from the main menu).
wait_for_screen_drawn() {
  headless_ready
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  wait_for "$2" "$SCREEN_SECONDS" window_drawn_as "$1" "${@:3}"
}

window_drawn_as() {
  local cx cy box
  read -r cx cy <<<"$(point corner)"
  box=("${@:2:4}")
  [ ${#box[@]} = 4 ] || box=($((cx - 2)) $((cy - 2)) $((cx + 40)) $((cy + 40)))
  dump_window probe && "$check" same "$out/probe.xwd" "$out/headless/$1.tga" 24 0.005 "${box[@]}" >/dev/null 2>&1
}

# A click on the point NAME that leads to SCREEN (a headless picture, see wait_for_screen_drawn):
# the window changes (the click was taken), then shows that screen.
click_to_screen() {
  click_to "$1" "$2" 0.01
  wait_for_screen_drawn "$3" "$2" "${@:4}"
}

# A click on the point NAME of the high-score screen that leads to the table TABLE (a headless
# picture): the tables differ only in their titles (a tenth of a percent of the pixels), so the
# window shows that table once it is drawn as that picture and shows its title in the same
# pixels (WHAT names the table).
click_to_score_table() {
  click_to "$1" "$2"
  wait_for_screen_drawn "$3" "$2"
  wait_for "$2 (its title)" "$SCREEN_SECONDS" window_shows_title_of "$3"
}

window_shows_title_of() {
  # shellcheck disable=SC2046
  dump_window probe && "$check" ink "$out/probe.xwd" "$out/headless/$1.tga" $(point_box score_title) 0.8 >/dev/null 2>&1
}

# A click on the point NAME that leads back to the main menu in language 1, known by its dump
# menu_english.xwd.
click_to_main_menu() {
  click_to "$1" "the main menu" 0.01
  wait_for_screen_like "$out/menu_english.xwd" "the main menu (after a click on $1)"
}

# True when every text of KIND (the boxes e2e_points gives for a page's texts) stands out in an
# X dump of the window as the page shows it when it has faded in (e2e_check text at 0.08). With
# a REFERENCE picture, each box's light text must instead lie in its pixels (e2e_check ink, the
# share SHARE of the ink in both).
texts_shown() {
  local x0 y0 x1 y1
  dump_window probe || return 1
  while read -r x0 y0 x1 y1; do
    if [ -n "${2:-}" ]; then
      "$check" ink "$out/probe.xwd" "$2" "$x0" "$y0" "$x1" "$y1" "$3" >/dev/null 2>&1 || return 1
    else
      "$check" text "$out/probe.xwd" "$x0" "$y0" "$x1" "$y1" 0.08 >/dev/null 2>&1 || return 1
    fi
  done < <(point_boxes "$1")
}

point_boxes() {
  awk -v k="$1" '$1 == k { print $2, $3, $4, $5 }' "$out/points"
}

# The closing page (shown once the window changed after the quit box's yes) fades in and waits
# for Enter or a click: once its texts stand out it is dumped, answered, and the program must
# then end.
leave_closing_page() {
  [ -n "$(point_boxes closing_text)" ] || fail_now "the layout gives the closing page no text"
  wait_for "the closing page's texts at their contrast" "$SCREEN_SECONDS" texts_shown closing_text
  dump_window "closing_page$run" || true
  answer_waiting_page "$1" "the game's end after the closing page" game_gone
  wait_for_game_end
}

game_gone() {
  ! kill -0 "$game_pid" 2>/dev/null
}

# A waiting page (the presentation and closing pages) fades in and then waits for a click or
# Enter; while it fades in it takes neither. The page is awaited until it stands (page_standing),
# then answered once (ANSWER: click, at the pointer's place, or Return), and that answer must
# lead to the state WHAT (true when CHECK holds): a page that ignores the first answer it is
# given once it stands fails the run. The page fading out (the answer taken) and the state it
# leads to are each awaited for SCREEN_SECONDS: on a busy machine the fade out alone takes
# minutes.
answer_waiting_page() {
  local answer=$1 what=$2
  shift 2
  wait_for "the page standing before its answer" "$SCREEN_SECONDS" page_standing
  if [ "$answer" = click ]; then xdotool click 1; else xdotool key Return; fi
  wait_for "the page taking its one answer (it fades out)" "$SCREEN_SECONDS" page_answered "$@"
  wait_for "$what (after one answer to the page standing)" "$SCREEN_SECONDS" "$@"
}

page_answered() {
  "$@" || game_gone || window_differs "$out/page_standing.xwd" 0.01
}

# The processor time of the game's drawing thread (its first) in clock ticks, however busy the
# machine is: the sound threads' time is left out.
game_cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$game_pid/task/$game_pid/stat" 2>/dev/null || echo 0
}

# True when the window stands still while the game draws: two X dumps with PAGE_STILL_TICKS of
# the drawing thread's processor time between them (a frame takes a few hundredths of a second,
# so many were drawn) differ in at most a thousandth of the pixels by more than 4 levels; the
# second is kept as out/page_standing.xwd. A page fading in changes its light pixels by a level
# or more a frame.
PAGE_STILL_TICKS=${PAGE_STILL_TICKS:-100}
page_standing() {
  local from
  dump_window page_before || return 1
  from=$(game_cpu_ticks)
  wait_for "the game drawing on" "$SCREEN_SECONDS" game_ticks_past $((from + PAGE_STILL_TICKS))
  dump_window page_standing &&
    "$check" same "$out/page_before.xwd" "$out/page_standing.xwd" 4 0.001 >>"$out/checks.log" 2>&1
}

game_ticks_past() {
  [ "$(game_cpu_ticks)" -ge "$1" ]
}

# The screens the runs walk to (the main menu, its quit box and options in language 0, then the
# main menu, high scores of a first run, credits, new game, the quit box and stage 2's title in
# language 1, and the game complete screen in language 0), drawn by the shell without a display
# at the same size from the same data, to out/headless/NAME.tga, in that order up to the screen
# LAST when it is named. They are drawn in the background while the game starts
# (start_headless_screens) and awaited where the first of them is compared (headless_ready).
start_headless_screens() {
  mkdir -p "$out/headless"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$tmp/headless" \
    "$points_tool" $W $H "$build" --capture-screens "$out/headless" ${1:+"$1"} >>"$out/headless.log" 2>&1 {session_lock}>&- &
  headless_pid=$!
}

headless_ready() {
  [ -n "$headless_pid" ] || return 0
  local status=0
  wait "$headless_pid" || status=$?
  headless_pid=""
  [ "$status" = 0 ] || fail_now "the headless screens could not be drawn (see $out/headless.log)"
}

headless_screens() {
  start_headless_screens "$@"
  headless_ready
}

# The saves a first run leaves in the data home (see player_first_run.sh: English, collisions
# on, score submission never), for a part that starts where a first run ended; with NAME, the
# player's name as a game typed it. The game is in English from then on.
write_saves_of_first_run() {
  mkdir -p "$saves"
  printf '%s\n' "RESOLUTION 1" "CARTESON 1" "SOUND 1" "MUSIC 1" "VOLUME 10" "LANGUE 1" "AFFICHAGE3D 1" \
    "COLLISION 1" "TEKNO 0" >"$saves/config.txt"
  printf '%s\n2\n' "${1:-JOUEUR}" >"$saves/config2.txt"
  language=1
}

# highscores.dat of 6 tables of 10 entries, the first entry of table 0 NAME with 12,345 points
# (as a game over writes it above tables of zeros), every other entry empty with 0 points.
write_scores_led_by() {
  local name=$1
  {
    printf '\071\060\000\000%s' "$name"
    head -c $((128 - ${#name})) /dev/zero
    head -c $((7920 - 132)) /dev/zero
  } >"$2"
}

# The main menu in English after a start: as the shell draws it headless, and then dumped as
# this window shows it (out/menu_english.xwd) to know it again whenever the run returns to it.
wait_for_main_menu_in_english() {
  wait_for_screen_drawn menu_english "$1"
  pointer_on corner
  dump_window menu_english
}

# highscores.dat with every table holding ten entries of score 0 (6 tables of 10 entries).
write_zero_scores() {
  head -c 7920 /dev/zero >"$1"
}

# A click (which launches the ball once a stage's reveal has ended) and steering of the paddle
# to and fro, each move taken by the game.
steer_to_and_fro() {
  xdotool click 1
  for _ in 1 2 3 4 5 6; do
    steer_taken 40 0
    steer_taken -40 0
  done
}

# Mouse movement by DX DY pixels: in play the game puts the pointer back at the centre after
# every move, so each move is a steer of the paddle.
steer() {
  xdotool mousemove_relative --sync -- "$1" "$2" 2>/dev/null || xdotool mousemove_relative -- "$1" "$2"
}

# A steer the game has taken: once the X server has made the move (its pointer query, sent by
# the same client, answers after it), the pointer is awaited back at the centre, where the game
# puts it when it takes the move.
steer_taken() {
  xdotool mousemove_relative -- "$1" "$2" getmouselocation >/dev/null
  wait_for "the game to take a move of the pointer by $1,$2 (the pointer back at the centre)" \
    "$SCREEN_SECONDS" pointer_at_centre
}

pointer_at_centre() {
  pointer_at $((W / 2)) $((H / 2))
}

pointer_at() {
  # shellcheck disable=SC2034
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" = "$1" ] && [ "$Y" = "$2" ]
}

# A moment of play in a paused game: P lifts the pause, the game takes MOVES moves of the pointer
# to and fro (each put back at the centre once taken: frames were played), and P pauses it
# again. Without moves the game plays the few frames it draws between the two keys.
play_a_moment() {
  local move
  if [ "$1" = 0 ]; then
    xdotool key --delay 20 p p
    return
  fi
  key p
  for move in $(seq "$1"); do
    steer_taken $((move % 2 ? 40 : -40)) 0
  done
  key p
}

# Waits, in a paused game, for a moment the game would leave on its own: the game is played a
# moment at a time (play_a_moment MOVES) and each frame it then holds is captured to
# out/NAME.tga, until JUDGE, given that capture, holds. Each moment is judged while the game
# holds it, however long the judging takes; a judge may stop the run itself when the capture
# shows that the game went elsewhere. WHAT names the moment, awaited for at most SCREEN_SECONDS.
play_paused_until() {
  local what=$1 name=$2 moves=$3 started moments=0
  shift 3
  started=$(date +%s)
  capture_held "$name"
  until "$@" "$out/$name.tga"; do
    [ $(($(date +%s) - started)) -lt "$SCREEN_SECONDS" ] ||
      fail_now "${run:+run $run: }$what did not come within $SCREEN_SECONDS s of play held between pauses (the last capture is $out/$name.tga)"
    play_a_moment "$moves"
    capture_held "$name"
    moments=$((moments + 1))
  done
  echo "$what came after $moments moments of play in $(($(date +%s) - started)) s" >>"$out/checks.log"
}

# The stage's bricks in the themes' colours. Themes 1 and 4 share their hues with the blue and
# purple backdrops, so the bricks are told by the hues of themes 2 and 3, which no backdrop or
# menu shows.
# True when the theme's brick colours cover at least SHARE (0.001 unless given) of the picture.
shows_bricks() {
  "$check" hue "$1" "${2:-0.001}" "$build/data/gfx/briques/relief2_0.png" "$build/data/gfx/briques/relief3_0.png"
}

# Stage 1's full row of bricks just above the paddle runs across the field (at least half of
# the window's width, in a band of 12 pixel rows). The level's reveal brings that row in last,
# as it ends, and the camera then closes in on the paddle until the ball is launched; the
# stage title, the reveal's ships and the rows with gaps higher up span far less (a quarter of
# the width at most, as does the full row while the camera shows the whole field).
shows_brick_row_across() {
  "$check" across "$1" 0.5 12 "$build/data/gfx/briques/relief2_0.png" "$build/data/gfx/briques/relief3_0.png" >/dev/null 2>&1
}

# P in play, and the proof that the game holds still: paused, it neither plays nor puts the
# pointer back at the centre, so a move of the pointer stays where it went, and a capture after
# the move shows the frame captured before it (out/NAME.tga). Everything after relies on the
# pause: a pause that does not hold stops the run.
pause_play() {
  key p
  capture_held "$1"
  move_pointer $((W / 2 + 40)) $((H / 2))
  capture_held "$1_later"
  pointer_at $((W / 2 + 40)) $((H / 2)) ||
    fail_now "run $run: P did not pause play: a move of the pointer was put back at the centre"
  "$check" same "$out/$1.tga" "$out/$1_later.tga" 24 0.02 >>"$out/checks.log" 2>&1 ||
    fail_now "run $run: P did not pause play: a capture after a move of the pointer shows another frame ($out/$1_later.tga)"
  echo "ok   P pauses play"
}

# Stage 1 after a click on the new-game screen's start: the window changes, and the stage is
# paused at once. Its reveal brings in the bricks until the last row stands across the field,
# and the ball then rests on the paddle until the game launches it; the stage is played a moment
# at a time (two moves of the pointer) until it holds that frame, out/play_stage1.tga.
click_to_stage_one() {
  click_to new_game_start "stage 1" 0.5
  pause_play stage1_paused
  play_paused_until "stage 1 played (its reveal ended)" play_stage1 2 shows_brick_row_across
}

# Stage 1 held where its ball rests: once the reveal has ended every row shows; the camera
# follows the ball up and back, and even with the whole field in view (about 0.0035 of the
# picture) the bricks pass this share.
play_stage_one() {
  check_capture play_stage1
  expect "stage 1 shows bricks in the theme's colours" shows_bricks "$out/play_stage1.tga"
}

# Keeps the paddle against the left wall, and launches each new ball at once with a click
# (else it rests a few hundred frames, minutes on a busy machine), until the game-over insertion
# has written the player's name into highscores.dat (at most LIMIT seconds). A click that comes
# as the game ends leaves the game-over screen for the main menu; the name is there by then.
lose_every_life() {
  local limit=$1 started
  started=$(date +%s)
  while [ $(($(date +%s) - started)) -lt "$limit" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail_now "run $run: the game ended during play"
    steer -300 0
    if "$check" scores "$saves/highscores.dat" PLAYER1 >/dev/null 2>&1; then
      echo "the last life was lost after $(($(date +%s) - started)) s" >>"$out/checks.log"
      return 0
    fi
    xdotool click 1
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
  local limit=${1:-$SCREEN_SECONDS}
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

# How the game, already gone, ended, into game_end: "with exit status N" (2 is a quit through
# the main menu's quit box) or "by signal NAME" (a crash or a kill). Called in the shell that
# started the game (a command substitution's subshell cannot wait for it).
game_end_cause() {
  local status=0
  wait "$game_pid" 2>/dev/null || status=$?
  if [ "$status" -gt 128 ]; then
    game_end="by signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
  else
    game_end="with exit status $status"
  fi
}

# Runs under set -e: a kill of a process already gone must not end it before Xvfb is ended.
end_session_on_exit() {
  if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
  if [ -n "$headless_pid" ]; then kill -KILL "$headless_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then stop_xvfb; fi
  if [ -n "${tmp:-}" ]; then rm -rf "$tmp"; fi
  return 0
}

end_session() {
  if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures check(s) failed; captures, stderr and sound are in $out" >&2
    exit 1
  fi
  echo "e2e: every check holds"
}
