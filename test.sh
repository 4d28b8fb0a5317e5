#!/usr/bin/env bash
# Sets up this machine (system packages), builds for testing (Debug, -Werror, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-test/ and runs every test headless; the service tests of the books
# run a second time against a throwaway PostgreSQL cluster of their own (scripts/test-server.sh).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_WERROR=ON -DQUORVEL_SANITIZE=ON -DQUORVEL_SERVER_TESTS=ON
cmake --build build-test

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build-test
ctest --output-on-failure -j "$(nproc)"
