#!/usr/bin/env bash
# SIGTERM during play (SDL hands it in as the quit event of a closed window), by a player named
# PLAYER1 with a score in the tables: the game ends cleanly and saves the settings, the name and
# the scores as they were.
# Usage: player_signal.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part signal "${1:-}"
start_headless_screens new_game
write_saves_of_first_run PLAYER1
write_scores_led_by PLAYER1 "$saves/highscores.dat"

touch "$tmp/run4_start"
# Files saved from now on are newer than run4_start, also where file times are coarse.
clock_moved_on() {
  touch "$tmp/clock_probe" && test "$tmp/clock_probe" -nt "$tmp/run4_start"
}
wait_for "the file clock to pass run4_start" 10 clock_moved_on
start_game 4
wait_for_main_menu skip-intro
wait_for_main_menu_in_english "the main menu in English"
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
end_part
