#!/usr/bin/env bash
# A start with an audio driver that does not exist: the game names the sound fault in one line,
# reaches the main menu, ends cleanly on SIGTERM and keeps the sound card setting.
# Usage: player_no_audio.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part no_audio "${1:-}"
start_headless_screens menu_english
write_saves_of_first_run

SDL_AUDIODRIVER_FOR_RUN=no-such-driver start_game 3
wait_for_main_menu skip-intro
wait_for_main_menu_in_english "the main menu in English"
end_game_by_signal TERM
expect_clean_exit 3 "audio|sound"
expect "a failed audio start keeps the sound card setting" "$check" config "$saves/config.txt" CARTESON=1
end_part
