#!/usr/bin/env bash
# Runs the whole suite headless, with the sanitizers' suppressions for Qt's own libraries.
set -euo pipefail
build="${1:-build-test}"
source "$(dirname "$0")/sanitizer_env.sh"
cd "$build"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
