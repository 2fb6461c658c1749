#!/usr/bin/env bash
# A game played to its end by PLAYER1, who chose English and no score submission in a first run
# and whose tables hold only zeros: every life lost in stage 1, the game-over insertion, the
# high-score screen after the game, the quit box and the closing page answered with a click, a
# clean exit, the name kept and the play's sound.
# Usage: player_game_over.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part game_over "${1:-}"
start_headless_screens quit_box_english
write_saves_of_first_run PLAYER1
write_zero_scores "$saves/highscores.dat"

start_game 6
wait_for_main_menu skip-intro
wait_for_main_menu_in_english "the main menu in English"
click_to_screen main_menu_0 "the new-game screen" new_game
click_to new_game_start "stage 1" 0.5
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
capture scores_game_over
expect "the high-score screen shows after the game" "$check" varied "$out/scores_game_over.tga" 32
# shellcheck disable=SC2046
expect "the table's first row holds a name" "$check" text "$out/scores_game_over.tga" $(point_box score_name_0) 0.01
# shellcheck disable=SC2046
expect "the table's second row holds none" bash -c '! "$@"' _ "$check" text "$out/scores_game_over.tga" \
  $(point_box score_name_1) 0.002
click_to_main_menu scores_back
click_to_screen main_menu_8 "the quit box" quit_box_english
click_to quit_yes "the closing page" 0.3
leave_closing_page click
expect_clean_exit 6
expect "config2.txt holds PLAYER1 and the mode never" "$check" config2 "$saves/config2.txt" PLAYER1 2
expect "the play is not silent" "$check" audio "$out/audio6.raw"
end_part
