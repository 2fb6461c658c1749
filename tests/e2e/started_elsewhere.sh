#!/usr/bin/env bash
# The real program started from a folder that holds no data set, as `cd / && path/to/ruvex`: it
# finds the data set beside itself, says on stderr which folder it uses, runs, and ends cleanly
# on SIGTERM with its settings saved and the start folder left as it was.
# Usage: started_elsewhere.sh BUILD_DIR (SDL's offscreen video and dummy audio drivers).
set -uo pipefail
build=$(cd "${1:?usage: started_elsewhere.sh BUILD_DIR}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/elsewhere"
export XDG_DATA_HOME=$tmp/xdg SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
(cd "$tmp/elsewhere" && exec "$build/ruvex") >/dev/null 2>"$tmp/stderr" &
pid=$!
fail() {
  echo "started elsewhere: $*" >&2
  sed 's/^/  stderr: /' "$tmp/stderr" >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
}
deadline=$(($(date +%s) + 120))
until grep -q "using" "$tmp/stderr" || ! kill -0 "$pid" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; do
  sleep 0.1
done
grep -qxF "3D Ruvex: no data set in $tmp/elsewhere; using $build/data" "$tmp/stderr" ||
  fail "no line naming the data set used"
# The game runs on for two seconds of its own processor time (however busy the machine is)
# without ending by itself.
cpu_seconds() {
  awk '{ print int(($14 + $15) / ticks) }' ticks="$(getconf CLK_TCK)" "/proc/$pid/stat" 2>/dev/null
}
deadline=$(($(date +%s) + 120))
until [ "$(cpu_seconds || echo 0)" -ge 2 ]; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
  [ "$(date +%s)" -lt "$deadline" ] || fail "the game did not run for two seconds of processor time within 120 s"
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
[ -f "$XDG_DATA_HOME/ruvex/saves/config.txt" ] || fail "no config.txt saved"
[ -z "$(ls -A "$tmp/elsewhere")" ] || fail "files appeared in the start folder: $(ls -A "$tmp/elsewhere")"
echo "ok   started from another folder, the game ran on $build/data"
