#!/usr/bin/env bash
# The utilities' part of ./vok screenshots: every window and dialog of the log viewer, the
# splash and the test utility, rendered offscreen into build/screenshots (or the folder given).
# Expects the default build (build/default) to be there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:-$root/build/screenshots}"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$root/build/default/bin/vok_utils_screenshots" "$out"
