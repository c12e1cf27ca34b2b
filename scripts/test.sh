#!/usr/bin/env bash
# Runs the whole suite headless, with the sanitizers' suppressions for Qt's own libraries.
set -euo pipefail
build="${1:-build-test}"
here="$(cd "$(dirname "$0")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/sanitizer/ubsan.supp"
export QT_LOGGING_RULES="qt.qpa.*=false;qt.multimedia.*=false"
cd "$build"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
