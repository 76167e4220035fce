#!/bin/sh
# Ends the Wine server that tests/wine_start.sh started: the server ends its
# clients (Wine's services among them) and itself, and it is then waited for
# by its PID, or killed by it after 10 s. Nothing to do when the start did not
# get as far as the server.
pidfile="$WINEPREFIX/test-server.pid"
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
rm -f "$pidfile"
wineserver -k 2>/dev/null || kill "$pid" 2>/dev/null || exit 0
# Gone, or a zombie that nobody has reaped yet.
running() { [ -r "/proc/$pid/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$pid/stat"; }
tries=0
while running; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then
    kill -9 "$pid" 2>/dev/null
    echo "wine_stop: the Wine server $pid did not end within 10 s" >&2
    exit 1
  fi
  sleep 0.05
done
