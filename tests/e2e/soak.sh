#!/usr/bin/env bash
# A soak of automated play: new games with random relative moves and clicks, the hidden key
# sequence walking every stage up to the first one without a level file (the game complete
# screen), game overs and menu screens, for MINUTES minutes. The game's resident memory is read
# from /proc every 5 s: after the first walk through all the levels it may grow by at most 8 MB,
# and a line fitted to the rest must rise by less than 100 KB a minute. stderr stays empty.
# Usage: soak.sh MINUTES BUILD_DIR
# Exits 77 (skipped) when Xvfb, xdotool or xwd is missing. Its files are kept in BUILD_DIR/soak/.
set -euo pipefail
for tool in Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "soak: $tool is not installed (tools/setup.sh installs it); skipped"
    exit 77
  fi
done
minutes=${1:?usage: soak.sh MINUTES BUILD_DIR}
build=$(cd "${2:?usage: soak.sh MINUTES BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"

begin_session "$build" soak
# The main menu's quit box and the game complete screen as drawn headless: Escape opens the box
# when it reaches the main menu, and the walk ends at the screen.
headless_screens
start_game soak
wait_for_main_menu skip-intro
# The main menu as it looks with the pointer in its corner: the soak tells it from every other
# screen by this picture.
dump_window menu_reference
RANDOM=1234
# The game complete screen lasts 500 frames, a few a second on a busy machine.
COMPLETE_SECONDS=${COMPLETE_SECONDS:-900}
end_time=$(($(date +%s) + minutes * 60))

# Resident memory in KB, sampled every 5 s by a reader of its own while the game runs.
rss_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true
}
: >"$out/rss"
(
  while kill -0 "$game_pid" 2>/dev/null; do
    rss=$(rss_kb "$game_pid")
    [ -n "$rss" ] && echo "$(date +%s) $rss" >>"$out/rss"
    sleep 5
  done
) {session_lock}>&- &
sampler_pid=$!

random_play() {
  local until
  until=$(awk -v s="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f", now + s }')
  while awk -v u="$until" -v now="$(date +%s.%N)" 'BEGIN { exit !(now < u) }'; do
    steer $((RANDOM % 161 - 80)) 0
    [ $((RANDOM % 4)) = 0 ] && xdotool click 1
    sleep 0.2
  done
}

# Asked again and again by back_to_main_menu: a window not yet showing the pointer moved to the
# corner is seen the next time.
main_menu_shown() {
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  dump_window probe && "$check" same "$out/probe.xwd" "$out/menu_reference.xwd" 24 0.005 >/dev/null 2>&1
}

# The game complete screen: its four closing lines show where its layout puts them, in the
# pixels of the headless game complete screen (half of the ink in each line's box in both: the
# flyers and sparks passing behind the lines take a few tenths at most; play, lit as it is
# there, shares next to none of the letters' pixels).
game_complete_shown() {
  texts_shown "complete_text.$language" "$out/headless/game_complete.tga" 0.5
}

# Stops the soak when the game has ended, saying how.
game_still_running() {
  if ! kill -0 "$game_pid" 2>/dev/null; then
    game_end_cause
    fail_now "the game ended $game_end during the soak (see $out/stderrsoak)"
  fi
}

# The main menu's quit box of language 0, as drawn headless.
main_quit_box_shown() {
  window_drawn_as quit_box
}

# Clicks leave the game-over screen. Escape is pressed only on the game complete screen, which
# only Escape or its end leaves: on the main menu Escape opens the quit box and in the quit box it
# ends the game, and a busy machine shows the main menu a while before it draws the pointer
# where main_menu_shown looks for it. A game complete screen that ended on its own before the
# game took Escape leaves the main menu's quit box, which is answered no.
back_to_main_menu() {
  for _ in $(seq 90); do
    game_still_running
    main_menu_shown && return 0
    if main_quit_box_shown; then
      click quit_no
    elif game_complete_shown; then
      key Escape
    else
      xdotool click 1
    fi
    sleep 1
  done
  fail_now "no way back to the main menu (the last X dump is $out/last.xwd)"
}

start_new_game() {
  click_to main_menu_0 "the new-game screen" 0.01
  click_to new_game_start "play" 0.5
}

# Every stage in turn through the hidden sequence until the first stage without a level file
# ends the game with the game complete screen. Each stage's keys are typed once the game has
# taken the ones before: a steer typed after them is taken when the game puts the pointer back
# at the centre (it takes one message a pass, and a busy machine draws a few passes a second).
# No key is typed on the game complete screen: it ends on its own after a set number of frames
# (Escape would cut it short) and leads to the main menu.
walk_all_stages() {
  local stage
  start_new_game
  for stage in $(seq 2 299); do
    # shellcheck disable=SC2046
    xdotool key --delay 30 z o v $(printf '%03d' "$stage" | sed 's/./& /g')
    xdotool mousemove_relative -- $((RANDOM % 2 * 160 - 80)) 0 getmouselocation >/dev/null
    wait_for "the game to take stage $stage's keys (the pointer back at the centre) or the game complete screen" \
      "$SCREEN_SECONDS" walk_step_taken
    if game_complete_shown; then
      echo "the game complete screen came after stage $stage was typed" >>"$out/checks.log"
      # shellcheck disable=SC2046
      move_pointer $(point corner)
      wait_for "the end of the game complete screen (the main menu)" "$COMPLETE_SECONDS" main_menu_shown
      return 0
    fi
  done
  fail_now "the walk through the stages never reached the game complete screen"
}

# The main menu instead means that the game left play unseen: the game complete screen ended on
# its own between two looks, or the game was lost.
walk_step_taken() {
  if pointer_at_centre || game_complete_shown; then return 0; fi
  ! main_menu_shown || fail_now "the walk found the main menu, not play or the game complete screen (the last X dump is $out/last.xwd)"
  return 1
}

# A game played at random for a while and then lost with the paddle against a wall, until the
# pointer shows again (the game-over screen has ended). Play slows with the frame rate on a busy
# machine: a game still running after its time is left through the in-game quit box, which
# Escape opens and whose yes leads to the main menu.
play_one_game() {
  start_new_game
  random_play $((10 + RANDOM % 10))
  local until=$(($(date +%s) + 150)) lost=0
  # shellcheck disable=SC2046
  while [ "$(date +%s)" -lt "$until" ]; do
    steer -300 0
    # shellcheck disable=SC2046
    move_pointer $(point corner)
    # shellcheck disable=SC2046
    pointer_shown $(point corner) && lost=1 && break
    sleep 0.5
  done
  [ "$lost" = 0 ] && leave_play_through_quit_box
  back_to_main_menu
}

# Escape in play opens the in-game quit box, whose yes leads to the main menu; on an end screen
# it leads to the main menu itself. An end screen may also have left for the main menu on its own
# before the game took Escape, which there opens the main menu's quit box, whose yes would end
# the game. Which of them Escape led to is known once the game has taken it (a capture after it,
# F9, is drawn in a later pass) and the screen stands still with the pointer in the corner: the
# main menu as dumped at the start, the main menu's quit box as drawn headless (answered no),
# else the in-game quit box (answered yes).
leave_play_through_quit_box() {
  echo "a game outlasted its time and was left through the in-game quit box" >>"$out/checks.log"
  key Escape
  # shellcheck disable=SC2046
  move_pointer $(point corner)
  capture_held after_escape
  # shellcheck disable=SC2046
  wait_for_still "the in-game quit box, the main menu or its quit box" $(point corner) 0.01
  if main_menu_shown; then
    return 0
  elif main_quit_box_shown; then
    echo "Escape came after the end screen had left for the main menu: its quit box was answered no" >>"$out/checks.log"
    click_to quit_no "the main menu after its quit box" 0.01
  else
    click_to quit_yes "the main menu after the in-game quit box" 0.01
  fi
}

visit_menu_screens() {
  click main_menu_1
  click scores_next
  click scores_back
  click main_menu_2
  click help_back
  click main_menu_3
  click options_back
  click main_menu_5
  click credits_back
  back_to_main_menu
}

walk_all_stages
echo "walk $(date +%s)" >>"$out/rss"
while [ "$(date +%s)" -lt "$end_time" ]; do
  # A game takes up to two minutes: in the last ones only the menus are visited.
  [ $((end_time - $(date +%s))) -ge 90 ] && play_one_game
  visit_menu_screens
done
back_to_main_menu
click main_menu_8
click quit_yes
leave_closing_page click
wait "$sampler_pid" 2>/dev/null || true
expect_clean_exit soak
expect "memory stays flat after the first walk through the levels" python3 "$here/rss_trend.py" "$out/rss"
end_session
