#!/bin/sh
# Renders each manual page with every groff warning on; any warning fails.
set -eu
status=0
for page in "$@"; do
    warnings=$(groff -t -man -ww -z "$page" 2>&1) || true
    if [ -n "$warnings" ]; then
        echo "$page:"; echo "$warnings"
        status=1
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    if [ -n "$warnings" ]; then
        echo "$page (man):"; echo "$warnings"
        status=1
    fi
done
exit $status
