#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from the program folder of the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
exec "$root/build/program/kova" "$@"
