#!/usr/bin/env bash
# The game as a player meets it: the real program under a virtual X server (Xvfb with Mesa's
# software GL), driven by scripted mouse and keyboard (xdotool). Its screen captures, X dumps of
# its window, saved files and captured sound are checked by e2e_check.
# Usage: run_player.sh BUILD_DIR
# A failed run leaves its captures, stderr, sound file and last X dump in BUILD_DIR/e2e/.
set -euo pipefail
build=$(cd "${1:?usage: run_player.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"

begin_session "$build" e2e
data_before=$(data_fingerprint)
start_listing=$(start_folder_listing)

# Run 1: the first run of a new player, through the menus.
start_game 1
wait_for_main_menu
capture menu_first
check_capture menu_first
headless_menu_capture "$out/menu_headless.tga"
# The pointer sits where the mouse was left; the rest of the screen is the headless picture.
expect "first main menu as drawn headless" \
  "$check" same "$out/menu_first.tga" "$out/menu_headless.tga" 24 0.02 0 0 96 96
expect "the window shows what was drawn" \
  "$check" same "$out/menu_first.xwd" "$out/menu_first.tga" 24 0.02 0 0 96 96
end_game_by_signal TERM
expect_clean_exit 1

# Run 3: an audio driver that does not exist.
SDL_AUDIODRIVER_FOR_RUN=no-such-driver start_game 3
wait_for_main_menu
end_game_by_signal TERM
expect_clean_exit 3 "sound"
expect "the sound card setting kept" "$check" config "$saves/config.txt" CARTESON=1

# Run 4: SIGTERM while the game runs (SDL hands it in as the quit event of a closed window).
start_game 4
wait_for_main_menu
end_game_by_signal TERM
expect_clean_exit 4
expect "config saved at the quit" test -s "$saves/config.txt"
expect "config2 saved at the quit" test -s "$saves/config2.txt"
expect "scores saved at the quit" test "$(stat -c %s "$saves/highscores.dat")" = 7920

expect "the data folder is unchanged" test "$(data_fingerprint)" = "$data_before"
expect "no folder appears in the start folder" test "$(start_folder_listing)" = "$start_listing"
end_session
