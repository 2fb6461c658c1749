#!/usr/bin/env bash
# The scripted player's session lock (player_lib.sh's begin_session), on a stand-in build folder
# whose click-point program is a script: a second session on the same folder stops (after
# waiting 5 s for the lock) while the first holds it, and a session killed outright (its exit
# trap never runs) leaves the lock free for the next, though its X server and headless drawing
# live on as orphans.
# Usage: session_lock.sh (exits 77 when Xvfb is missing).
set -uo pipefail
command -v Xvfb >/dev/null || { echo "session lock: Xvfb is not installed; skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
orphans=()
cleanup() {
  local pid
  for pid in "${orphans[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# The stand-in build folder: e2e_points prints the one point a session asks for, and as the
# headless drawing it runs until the test is over.
mkdir -p "$tmp/build/tests"
cat >"$tmp/build/tests/e2e_points" <<'POINTS'
#!/usr/bin/env bash
if [ "${4:-}" = --capture-screens ]; then
  for _ in $(seq 600); do [ -e "$E2E_LOCK_TEST_OVER" ] && exit 0; sleep 0.1; done
  exit 1
fi
echo "corner 10 10"
POINTS
chmod +x "$tmp/build/tests/e2e_points"
export E2E_LOCK_TEST_OVER=$tmp/over

# session NAME: a session on the stand-in build folder that writes its own, its X server's and its
# headless drawing's process ids to tmp/NAME.pids once it has begun, then holds until
# tmp/NAME.end exists.
session() {
  # shellcheck disable=SC2016
  bash -c 'source "$1/player_lib.sh"
    begin_session "$2" e2e/lock
    start_headless_screens
    echo "$$ $xvfb_pid $headless_pid" >"$3.pids"
    wait_for "the end of the test" 60 test -e "$3.end"' _ "$here" "$tmp/build" "$tmp/$1" >"$tmp/$1.log" 2>&1
}

# Waits (at most 60 s) until FILE exists or the process PID has ended.
await_file_or_end() {
  local deadline=$(($(date +%s) + 60))
  until [ -e "$1" ] || ! kill -0 "$2" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A second session while the first holds the folder.
session first &
first=$!
await_file_or_end "$tmp/first.pids" "$first" || fail "the first session did not begin"
if [ -e "$tmp/first.pids" ]; then
  if session second; then
    fail "a second session began on a folder another session holds"
  elif ! grep -q "another session is using" "$tmp/second.log"; then
    fail "the second session stopped, but not for the lock: $(cat "$tmp/second.log")"
  fi
fi
touch "$tmp/first.end"
wait "$first" || fail "the first session did not end cleanly: $(cat "$tmp/first.log")"

# A session killed outright: what it started lives on and must not hold the lock.
session killed 2>/dev/null &
killed=$!
await_file_or_end "$tmp/killed.pids" "$killed" || fail "the session to be killed did not begin"
if [ -e "$tmp/killed.pids" ]; then
  read -r shell xvfb headless <"$tmp/killed.pids"
  orphans+=("$xvfb" "$headless")
  kill -KILL "$shell"
  wait "$killed" 2>/dev/null
  touch "$tmp/after.end"
  session after || fail "a session could not begin after one killed outright: $(cat "$tmp/after.log")"
fi

[ "$failures" = 0 ] && echo "ok   the session lock holds one session at a time and ends with it"
exit $((failures > 0))
