#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kormix from its program folder.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kormix needs a graphical display, and none is set (DISPLAY / WAYLAND_DISPLAY are empty)." >&2
  echo "Run it from a desktop session, or under a virtual display: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/app/Kormix "$@"
