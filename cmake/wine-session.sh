#!/bin/sh
# Starts or stops the Wine session that the windows tests run in.
#
# Wine's service processes, when they first start from inside a test, keep
# the test's output open, and ctest never returns.  So the prefix is
# initialised and a persistent server started here, with no output attached,
# before any test runs; "stop" ends that server and every process in it.
#   wine-session.sh start|stop PREFIX
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's own folder names (users/<name>/...) are made in the Unix
# locale's character set; the tests run in C.UTF-8, so the prefix is made
# in it too.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY
case "$action" in
start)
  mkdir -p "$WINEPREFIX"
  if ! wineserver -k0 2>/dev/null; then :; fi
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  # wineboot -i brings the prefix up to date (a new one takes some seconds).
  setsid wineboot -i </dev/null >/dev/null 2>&1 || true
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop PREFIX" >&2
  exit 2
  ;;
esac
