#!/bin/sh
# Renders the manual page as man(1) does and fails on any warning, from groff
# and, where it is installed, from mandoc's checker too. Exit 77 (skipped)
# without groff.
#   tests/man_lint.sh doc/pollwick.1
set -u
page=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed: the manual page is not checked"
  exit 77
fi
[ -r "$page" ] || { echo "cannot read $page"; exit 1; }

status=0
check() {
  out=$("$@" 2>&1 >/dev/null)
  if [ -n "$out" ]; then
    echo "$*:"
    echo "$out"
    status=1
  fi
}
check groff -ww -man -z "$page"
check groff -ww -mandoc -z "$page"
if command -v mandoc >/dev/null 2>&1; then
  out=$(mandoc -T lint "$page" 2>&1)
  if [ -n "$out" ]; then
    echo "mandoc -T lint $page:"
    echo "$out"
    status=1
  fi
fi
[ "$status" = 0 ] && echo "$page renders without warnings"
exit "$status"
