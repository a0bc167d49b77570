#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the whole suite in a Release build,
# the Debian package made from that build (installed, run and removed again), then the logic and
# media tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
start=$(date +%s)

scripts/install-deps.sh build run test package || exit 1

jobs=$(nproc)
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release || exit 1

source scripts/test-env.sh
nv_test_env_start "$top/build/test-env"
trap nv_test_env_stop EXIT

status=0
echo "== Release build: all tests"
logs="$top/build/test-env"
ctest --test-dir build/release --output-on-failure -j "$jobs" 2>&1 | tee "$logs/release.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

# The package from the Release build, without compiling it again; each step counts as a test.
echo "== Package: build, install, run the installed programs, remove"
if ! scripts/package-check.sh build/release >"$logs/package.log" 2>&1; then
    status=1
    tail -n 40 "$logs/package.log"
fi
grep -E '^(PASS|FAIL): ' "$logs/package.log"

echo "== Sanitizer build: logic and media tests"
if scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNV_SANITIZE=ON -DNV_BUILD_UI=OFF; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build/asan --output-on-failure -j "$jobs" -L 'unit|media' 2>&1 |
        tee "$logs/asan.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
else
    status=1
fi

# One closing line for both runs: "tests passed, N tests failed out of M" from each ctest.
passed=0
failed=0
for log in "$logs/release.log" "$logs/asan.log"; do
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" 2>/dev/null | tail -n 1)
    if [ -n "$line" ]; then
        f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
        t=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
        passed=$((passed + t - f))
        failed=$((failed + f))
    fi
done
passed=$((passed + $(grep -c '^PASS: ' "$logs/package.log")))
failed=$((failed + $(grep -c '^FAIL: ' "$logs/package.log")))
[ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "== Test command finished in $(($(date +%s) - start)) s"
echo "tests: $passed passed, $failed failed"
exit $status
