#!/bin/bash
# Kills delete, copy, import and equipment-library commands of the project store at random
# moments and checks after each kill, as the next start sees it, that no project file was lost,
# that the register and the project files agree and that no staging folder is left. Run by hand from the build folder:
#   bench/store_kill.sh [KILLS]        (default 100)
set -u
kills=${1:-100}
build=$(cd "$(dirname "$0")/.." && pwd)
worker="$build/bench/store_kill_worker"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/program" "$folder/documents"
cp -r "$build/program/BZ" "$build/program/datakeys.ini" "$folder/program/"
"$worker" "$folder" setup > /dev/null || { echo "setup failed"; exit 1; }
"$worker" "$folder" check > /dev/null
commands=(delete copy import library)
failed=0
for ((n = 1; n <= kills; n++)); do
    command=${commands[$((RANDOM % 4))]}
    "$worker" "$folder" "$command" > /dev/null 2>&1 &
    pid=$!
    sleep "0.$((RANDOM % 60))"
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    if ! result=$("$worker" "$folder" check); then
        echo "kill $n ($command): $result"
        failed=1
    fi
done
echo "$kills kills: $("$worker" "$folder" check | tail -1)"
exit $failed
