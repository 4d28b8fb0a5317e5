#!/usr/bin/env bash
# Sets up this machine (system packages, a Release build, the app dir in build/app) and starts Quorvel.
# Arguments are passed to the program (for example --appdir DIR).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF
cmake --build build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Built build/app/quorvel, but there is no graphical display to show it on (DISPLAY is not set)." >&2
    echo "Run ./run.sh on a desktop, or under a virtual display: xvfb-run -a ./run.sh" >&2
    exit 1
fi
exec build/app/quorvel "$@"
