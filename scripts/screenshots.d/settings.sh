#!/usr/bin/env bash
# Renders the settings pages and dialogs (both applets and the server's settings dialogs) to
# build/screenshots/*.png on Qt's offscreen platform, over a private installation.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$here/build/screenshots"
bin="$here/build/default/bin"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$bin/vokpages_screenshots" "$out"
