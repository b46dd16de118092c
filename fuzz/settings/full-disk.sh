#!/bin/sh
# The settings target on a full disk: files it writes may not grow beyond the limit (none at all,
# then room for the inputs but not for what they write); every run ends cleanly and says why.
# $1: the target, $2: its corpus.
for limit in 0 128; do
    said=$( (ulimit -f "$limit" && trap '' XFSZ && exec "$1" "$2" 2>&1 >/dev/null) ) || {
        echo "limit $limit: the target failed: $said"
        exit 1
    }
    case "$said" in
    *"is full"*) ;;
    *) echo "limit $limit: no full disk was said: $said"; exit 1 ;;
    esac
done
