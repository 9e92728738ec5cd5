#!/usr/bin/env bash
# Builds the web page and serves it on this machine only: bash web/serve.sh [PORT]
# (default 8000), then open the address it prints. Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
for tool in em++ python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "serve.sh: $tool is missing; install it with: apt-get install emscripten python3" >&2
    echo "  (or bash scripts/install-deps.sh test, which installs what every test needs)" >&2
    exit 1
  fi
done
cmake --preset web >/dev/null
cmake --build --preset web
echo "Tovarin in a browser: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/web/site
