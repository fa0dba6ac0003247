#!/bin/sh
# usage: qmllint.sh QMLLINT IMPORT_FOLDER FILE...
# Every file passes qmllint with nothing to say: no warning, and no note either (an unused
# import counts as a warning here).
lint=$1
imports=$2
shift 2
# In the suite's locale, whatever the caller's (Qt warns on one that is not UTF-8).
out=$(LC_ALL=C.UTF-8 "$lint" -I "$imports" --unused-imports warning "$@" 2>&1)
rc=$?
[ -n "$out" ] && printf '%s\n' "$out"
[ "$rc" -eq 0 ] && [ -z "$out" ]
