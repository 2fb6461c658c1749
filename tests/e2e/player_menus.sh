#!/usr/bin/env bash
# The menu screens of a player who chose English in a first run: the help page and its wheel,
# the high-score tables paged to and fro, the credits, each left back to the main menu; then
# SIGTERM and a clean exit.
# Usage: player_menus.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part menus "${1:-}"
start_headless_screens credits
write_saves_of_first_run

start_game 5
wait_for_main_menu skip-intro
wait_for_main_menu_in_english "the main menu in English"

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

end_game_by_signal TERM
expect_clean_exit 5
end_part
