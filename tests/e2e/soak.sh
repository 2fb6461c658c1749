#!/usr/bin/env bash
# A soak of automated play: new games with random relative moves and clicks, the hidden key
# sequence walking every stage up to the first one without a level file, game overs and menu
# screens, for MINUTES minutes. The game's resident memory is read from /proc every 5 s: after the
# first walk through all the levels it may grow by at most 8 MB, and a line fitted to the rest
# must rise by less than 100 KB a minute. stderr stays empty.
# Usage: soak.sh MINUTES BUILD_DIR
set -euo pipefail
minutes=${1:?usage: soak.sh MINUTES BUILD_DIR}
build=$(cd "${2:?usage: soak.sh MINUTES BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/player_lib.sh
source "$here/player_lib.sh"

begin_session "$build" soak
start_game soak
wait_for_main_menu

rss_kb() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null || echo 0
}

end_time=$(($(date +%s) + minutes * 60))
next_sample=0
walked=0
: >"$out/rss"
RANDOM=1234
while [ "$(date +%s)" -lt "$end_time" ]; do
  kill -0 "$game_pid" 2>/dev/null || fail_now "the game ended during the soak (see $out/stderrsoak)"
  play_one_game
  [ "$walked" = 0 ] && walked=1 && echo "walk $(date +%s) $(rss_kb)" >>"$out/rss"
  now=$(date +%s)
  if [ "$now" -ge "$next_sample" ]; then
    echo "$now $(rss_kb)" >>"$out/rss"
    next_sample=$((now + 5))
  fi
done
quit_from_main_menu
wait_for_game_end 30
expect_clean_exit soak
expect "memory stays flat after the first walk" python3 "$here/rss_trend.py" "$out/rss"
end_session
