#!/usr/bin/env bash
# Sets up this machine (system packages), builds for testing (Debug, -Werror, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-test/ and runs every test headless; the service tests of the books
# run a second time against a throwaway PostgreSQL cluster of their own (scripts/test-server.sh).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

# Compiled objects are kept in ccache's own folder outside the tree, shared by every clone on this
# machine: paths are hashed relative to the tree and the build folder is left out of the hash, so a fresh
# clone elsewhere reuses what an earlier build compiled. Line tables are all the debug information the
# sanitizers' reports need; mold links the big test programs in a fraction of ld's time. Without
# read-only relocations (-z norelro): mold can start that segment a few bytes before a page that no other
# segment maps, and the program then fails to load ("cannot apply additional memory protection after
# relocation"), by chance of its layout, which the build folder's name alone moves.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -Wl,-z,norelro" \
    -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_WERROR=ON -DQUORVEL_SANITIZE=ON -DQUORVEL_SERVER_TESTS=ON
cmake --build build-test

# The tests' app dirs and files live in memory where the machine offers it: a data file's syncs to a disk
# cost a test more than its work does.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/quorvel-tests.XXXXXX)
    export TMPDIR
    trap 'rm -rf "$TMPDIR"' EXIT
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build-test
ctest --output-on-failure -j "$(nproc)"
