#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the whole suite in a Release build,
# then the logic and media tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
start=$(date +%s)

scripts/install-deps.sh build run test || exit 1

jobs=$(nproc)
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release || exit 1

source scripts/test-env.sh
nv_test_env_start "$top/build/test-env"
trap nv_test_env_stop EXIT

status=0
echo "== Release build: all tests"
ctest --test-dir build/release --output-on-failure -j "$jobs" || status=1

echo "== Sanitizer build: logic and media tests"
if scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNV_SANITIZE=ON -DNV_BUILD_UI=OFF; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build/asan --output-on-failure -j "$jobs" -L 'unit|media' || status=1
else
    status=1
fi

echo "== Test command finished in $(($(date +%s) - start)) s with status $status"
exit $status
