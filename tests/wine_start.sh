#!/bin/sh
# Readies $WINEPREFIX for the Windows tests: makes the prefix once (about 10 s),
# then starts one Wine server and Wine's own services, detached from the
# tests' output, to serve every test of the run. The server is persistent, so
# that no test's time limit is spent starting Wine again; its PID is kept in
# $WINEPREFIX/test-server.pid, by which tests/wine_stop.sh ends it.
#
# Started by a test's program instead, the server and the services would
# inherit that program's standard output and error and keep them open as long
# as they live, and the test, reading them to their end, would wait as long.
set -e
log="$WINEPREFIX.start.log"
fail() {
  echo "wine_start: $1" >&2
  [ -s "$log" ] && sed 's/^/  /' "$log" >&2
  exit 1
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Once more after a failure, from a clean prefix: a first start on a busy
  # machine can fail on the way.
  if ! wineboot -i >"$log" 2>&1; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i >>"$log" 2>&1 || fail "wineboot could not make $WINEPREFIX"
  fi
  wineserver -w  # the prefix written and its first server gone
fi
# In the foreground (-f) of a process of its own, so that $! is its PID; a
# shell without job control starts it outside any process group's lead, so
# setsid makes the session without a fork.
setsid wineserver -f -p 600 </dev/null >/dev/null 2>&1 &
echo $! >"$WINEPREFIX/test-server.pid"
# The server listens on a socket named after the prefix's device and inode, in
# a folder of /tmp (Debian's Wine names that folder wine-XXXXXX).
server=$(printf 'server-%s-%x' "$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
listening() {
  for socket in /tmp/.wine-"$(id -u)"/"$server"/socket /tmp/wine-*/"$server"/socket; do
    [ -S "$socket" ] && return 0
  done
  return 1
}
tries=0
until listening; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then fail "no Wine server for $WINEPREFIX"; fi
  sleep 0.05
done
wine cmd.exe /c exit </dev/null >"$log" 2>&1 || fail "Wine's services did not start"
rm -f "$log"
