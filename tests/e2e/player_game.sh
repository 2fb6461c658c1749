#!/usr/bin/env bash
# A game, from the name typed on the keyboard, by a player who chose English and no score
# submission in a first run: stage 1 and its bricks, the hidden key sequence to stage 2, its
# title and its play; then SIGTERM, a clean exit and the typed name saved.
# Usage: player_game.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part game "${1:-}"
start_headless_screens stage_two_title
write_saves_of_first_run

start_game 2
wait_for_main_menu skip-intro
wait_for_main_menu_in_english "the main menu in English"
click_to_screen main_menu_0 "the new-game screen" new_game
click_to new_game_name "the new-game keyboard" 0.05
key p l a y e r 1 Return
click_to_stage_one
play_stage_one
# The hidden key sequence: Z, O, V and a stage number of three digits, typed between the P that
# lifts the pause and the P that pauses the game again. The frame then held is one of stage 2's
# first: the stage fades in from black, and a stage 1 that went on instead (a key lost) is as
# bright as its held frame.
xdotool key --delay 30 p z o v 0 0 2 p
capture_held stage2_start
"$check" brightness "$out/stage2_start.tga" "$out/play_stage1.tga" 0 0.15 >>"$out/checks.log" 2>&1 ||
  fail_now "run 2: no new stage began after the hidden sequence: the frame held after it is lit ($out/stage2_start.tga)"
echo "ok   the hidden sequence starts a new stage"
# Stage 2 is known by its title: for its first seconds of play the title blinks in the middle
# (on for about half of every half second), and its word and number must show there as in the
# headless picture of stage 2, started from its level code. The stage is played a few frames at
# a time, which is less than the title's half blink, until it holds a frame that shows the
# title. A moment is two frames at least, so fifteen of them pass a whole blink: a title not
# seen in them is not there; one that shows another number stops the run at once.
title_moments=0
holds_stage_two_title() {
  local word number
  word=$(point_box "stage_two_word.$language")
  number=$(point_box "stage_two_number.$language")
  # shellcheck disable=SC2086
  if ! "$check" ink "$1" "$out/headless/stage_two_title.tga" $word 0.8 >/dev/null 2>&1; then
    title_moments=$((title_moments + 1))
    [ "$title_moments" -lt 15 ] ||
      fail_now "run 2: no stage title showed in the middle in 15 moments of stage 2's first play ($1)"
    return 1
  fi
  # shellcheck disable=SC2086
  "$check" ink "$1" "$out/headless/stage_two_title.tga" $number 0.8 >>"$out/checks.log" 2>&1 ||
    fail_now "run 2: the stage title shows another number than stage 2's ($1)"
}
play_paused_until "the title of stage 2" stage2_title 0 holds_stage_two_title
# Stage 2 then fades in: it is drawn once the held frame is bright again (30 % of the held
# stage 1's brightness and more), unlike the held stage 1 (another field and camera) and shows
# the scene's colours again (the blinking title over black gives a few hundred at most). Its
# reveal keeps the ball on the paddle meanwhile.
holds_stage_two_drawn() {
  "$check" brightness "$1" "$out/play_stage1.tga" 0.3 100 >/dev/null 2>&1 &&
    "$check" differs "$1" "$out/play_stage1.tga" 24 0.5 >/dev/null 2>&1 &&
    "$check" varied "$1" 2048 >/dev/null 2>&1
}
play_paused_until "stage 2 drawn" stage2_drawn 4 holds_stage_two_drawn
key p
steer_to_and_fro
capture play_stage2
expect "stage 2 is drawn" "$check" varied "$out/play_stage2.tga" 256
end_game_by_signal TERM
expect_clean_exit 2
expect "config2.txt holds PLAYER1 and the mode never" "$check" config2 "$saves/config2.txt" PLAYER1 2
end_part
