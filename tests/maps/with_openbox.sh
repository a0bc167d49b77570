#!/bin/sh
# Runs a command on the current X server with openbox managing its windows.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
    xdotool search --name '^Openbox$' >/dev/null 2>&1 && break
    sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
