#!/usr/bin/env bash
# The game as a player meets it: the real program under a virtual X server (Xvfb with Mesa's
# software GL), driven by scripted mouse and keyboard (xdotool). Its screen captures, X dumps of
# its window, saved files and captured sound are checked by e2e_check; every point clicked comes
# from e2e_points, which asks the shell's own layout functions.
# Usage: run_player.sh BUILD_DIR
# Exits 77 (a skipped test) when Xvfb, xdotool or xwd is missing (tools/setup.sh installs them).
# A failed run leaves its captures, stderr, sound files and last X dump in BUILD_DIR/e2e/.
set -euo pipefail
for tool in Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: $tool is not installed (tools/setup.sh installs it); skipped"
    exit 77
  fi
done
build=$(cd "${1:?usage: run_player.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"

begin_session "$build" e2e
data_before=$(data_fingerprint)
start_listing=$(start_folder_listing)
# The screens the run walks to, drawn headless: each wait below knows its screen by them.
headless_screens

# ---- Run 1: the first run of a new player, through every menu screen.
start_game 1
wait_for_main_menu
wait_for_screen_drawn menu "the main menu in language 0"
capture menu_first
check_capture menu_first
expect "the first capture is screenshot0000.tga" test -f "$captures/screenshot0000.tga"
# The pointer (32 x 32 at the corner point) is left out of the comparison with the headless
# picture, which has its own pointer at the same place.
read -r cx cy <<<"$(point corner)"
expect "the first main menu is the one drawn headless" \
  "$check" same "$out/menu_first.tga" "$out/headless/menu.tga" 24 0.02 $((cx - 2)) $((cy - 2)) $((cx + 40)) $((cy + 40))
expect "the pointer picture sits at the pointer" \
  "$check" pointer "$out/menu_first.tga" "$build/data/gfx/divers/mouse.png" "$cx" "$cy"
expect "the window shows what was drawn" "$check" same "$out/menu_first.xwd" "$out/menu_first.tga" 8 0.005
expect "the menu is not silent" "$check" audio "$out/audio1.raw"

# Each click waits for what it leads to: the window changes by more than a share of its pixels
# (a word for a setting), and a new screen is then awaited until it shows as drawn headless or
# as dumped before.
click_to_screen main_menu_3 "the options screen" options
click_to options_language "the options in English"
language=1
click_to options_collision "the collision setting changed"
click_to options_submission "the submission mode changed"
click_to options_submission "the submission mode changed again"
capture options
expect "the options screen is drawn" "$check" varied "$out/options.tga" 64
click_to options_back "the main menu" 0.01
wait_for_screen_drawn menu_english "the main menu in English"
# The main menu in English as this window shows it, to know it again whenever the run returns.
pointer_on corner
dump_window menu_english

click_to_screen main_menu_2 "the help screen" help
# The wheel scrolls the page down eight notches and up three; the scroll slows down over many
# frames, and where it stops depends on the notches alone: the page is awaited there, as drawn
# headless (help_scrolled.tga, 6 % of the pixels away from the page's top).
pointer_on centre
xdotool click --repeat 8 --delay 60 5 click --repeat 3 --delay 60 4
wait_for_screen_drawn help_scrolled "the scrolled help screen"
capture help
expect "the help screen is drawn" "$check" varied "$out/help.tga" 64
click_to_main_menu help_back

click_to_screen main_menu_1 "the high-score screen" scores
click_to_score_table scores_next "the next high-score table" scores_1
click_to_score_table scores_next "the table after it" scores_2
click_to_score_table scores_previous "the table before it" scores_1
capture scores_run1
expect "the high-score screen is drawn" "$check" varied "$out/scores_run1.tga" 32
click_to_main_menu scores_back

click_to_screen main_menu_5 "the credits" credits
click_to_main_menu credits_back

# The page fades in (about 4 s at the display's pace) and waits; a click fades it out. It is
# captured once every text stands out as the checks below want it.
click_to main_menu_6 "the presentation page" 0.01
page_texts=$(point_boxes presentation_text)
expect "the layout gives the presentation page a title and a line" test "$(grep -c . <<<"$page_texts")" -ge 2
wait_for "the presentation page's texts at their contrast" "$SCREEN_SECONDS" texts_shown presentation_text
capture presentation
while read -r x0 y0 x1 y1; do
  expect "the presentation page shows its text at $x0,$y0-$x1,$y1" \
    "$check" text "$out/presentation.tga" "$x0" "$y0" "$x1" "$y1" 0.08
done < <(grep . <<<"$page_texts")
# shellcheck disable=SC2046
pointer_to $(point corner) "the pointer in the page's corner"
answer_waiting_page click "the main menu after the presentation page" window_like "$out/menu_english.xwd"

click_to_screen main_menu_8 "the quit box" quit_box_english
click_to quit_yes "the closing page" 0.3
leave_closing_page Return
expect_clean_exit 1
expect "config.txt holds the nine keys with the options chosen" "$check" config "$saves/config.txt" \
  RESOLUTION CARTESON=1 SOUND MUSIC VOLUME LANGUE=1 AFFICHAGE3D COLLISION=1 TEKNO
expect "config2.txt holds the submission mode never" "$check" config2 "$saves/config2.txt" "" 2

# ---- Run 2: a game, from the name typed on the keyboard to the last life lost.
write_zero_scores "$saves/highscores.dat"
start_game 2
wait_for_main_menu skip-intro
wait_for_screen_like "$out/menu_english.xwd" "the main menu in English (run 2)"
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
lose_every_life 600
expect "the game-over insertion wrote PLAYER1 above the zeros" \
  "$check" scores "$saves/highscores.dat" PLAYER1 zeros-below
# A click leaves the game-over screen (the corner holds no menu item, should it have ended).
click corner
wait_for_screen_like "$out/menu_english.xwd" "the main menu after the game-over screen"
# The high-score screen after the game: as drawn headless outside its table, and the table no
# longer the one of zeros the run began with: PLAYER1's name on the first row, none below.
# shellcheck disable=SC2046
click_to_screen main_menu_1 "the high-score screen" scores $(point_box score_table)
capture scores_run2
expect "the high-score screen shows after the game" "$check" varied "$out/scores_run2.tga" 32
# shellcheck disable=SC2046
expect "the table's first row holds a name" "$check" text "$out/scores_run2.tga" $(point_box score_name_0) 0.01
# shellcheck disable=SC2046
expect "the table's second row holds none" bash -c '! "$@"' _ "$check" text "$out/scores_run2.tga" \
  $(point_box score_name_1) 0.002
click_to_main_menu scores_back
click_to_screen main_menu_8 "the quit box" quit_box_english
click_to quit_yes "the closing page" 0.3
leave_closing_page click
expect_clean_exit 2
expect "config2.txt holds PLAYER1 and the mode never" "$check" config2 "$saves/config2.txt" PLAYER1 2
expect "the play is not silent" "$check" audio "$out/audio2.raw"

# ---- Run 3: an audio driver that does not exist.
SDL_AUDIODRIVER_FOR_RUN=no-such-driver start_game 3
wait_for_main_menu skip-intro
wait_for_screen_like "$out/menu_english.xwd" "the main menu in English (run 3)"
end_game_by_signal TERM
expect_clean_exit 3 "audio|sound"
expect "a failed audio start keeps the sound card setting" "$check" config "$saves/config.txt" CARTESON=1

# ---- Run 4: SIGTERM during play (SDL hands it in as the quit event of a closed window).
touch "$tmp/run4_start"
# Files saved from now on are newer than run4_start, also where file times are coarse.
clock_moved_on() {
  touch "$tmp/clock_probe" && test "$tmp/clock_probe" -nt "$tmp/run4_start"
}
wait_for "the file clock to pass run4_start" 10 clock_moved_on
start_game 4
wait_for_main_menu skip-intro
wait_for_screen_like "$out/menu_english.xwd" "the main menu in English (run 4)"
click_to_screen main_menu_0 "the new-game screen" new_game
click_to new_game_start "stage 1" 0.5
# Only play puts the pointer back at the centre after a move.
steer_taken 40 0
end_game_by_signal TERM
expect_clean_exit 4
for file in config.txt config2.txt highscores.dat; do
  expect "$file saved at the quit" test "$saves/$file" -nt "$tmp/run4_start"
done
expect "config.txt keeps the options" "$check" config "$saves/config.txt" LANGUE=1 COLLISION=1 CARTESON=1
expect "config2.txt keeps the name and mode" "$check" config2 "$saves/config2.txt" PLAYER1 2
expect "highscores.dat keeps the scores" "$check" scores "$saves/highscores.dat" PLAYER1

# ---- Every run
expect "captures are numbered from screenshot0000.tga" test -f "$captures/screenshot0000.tga"
expect "the data folder is unchanged" test "$(data_fingerprint)" = "$data_before"
expect "no folder appears in the start folder" test "$(start_folder_listing)" = "$start_listing"
expect "the user tree lies under the XDG data home" test -d "$XDG_DATA_HOME/ruvex/saves"
end_session
