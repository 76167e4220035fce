#!/bin/sh
# Readies $WINEPREFIX for the Windows tests: makes the prefix once (about 10 s),
# then starts one Wine server and Wine's own services, detached from the
# tests' output, to serve every test of the run (`wineserver -k` ends them).
#
# Started by a test's program instead, the server and the services would
# inherit that program's standard output and error and keep them open as long
# as they live, and the test, reading them to their end, would wait as long.
set -e
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w  # the prefix written and its first server gone
fi
setsid -f wineserver -p 600 </dev/null >/dev/null 2>&1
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
  if [ "$tries" -gt 200 ]; then echo "no Wine server for $WINEPREFIX" >&2; exit 1; fi
  sleep 0.05
done
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
