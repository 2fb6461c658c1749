#!/usr/bin/env bash
# The first run of a new player, in a fresh data home: the first main menu (as drawn headless,
# its pointer, its sound, the game's first capture), the options chosen (English, collisions on,
# score submission never), the presentation page, the quit box and the closing page answered
# with Enter, a clean exit and the settings saved.
# Usage: player_first_run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"
begin_part first_run "${1:-}"
start_headless_screens quit_box_english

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
wait_for_main_menu_in_english "the main menu in English"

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
expect "captures are numbered from screenshot0000.tga" test -f "$captures/screenshot0000.tga"
expect "the user tree lies under the XDG data home" test -d "$XDG_DATA_HOME/ruvex/saves"
end_part
