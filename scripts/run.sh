#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it against the local service stand-in.
# With a display (DISPLAY set) the screen is a window; without one the client runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DJX_BENCH=OFF >/dev/null
# Only what runs here: the client, the service stand-in and the device template it copies.
cmake --build build/release -j"$(nproc)" --target JxKivo kivo-service jx-device-setup jx_device_template

export JXKIVO_DEVICE="${JXKIVO_DEVICE:-${XDG_DATA_HOME:-$HOME/.local/share}/jxkivo/device}"
mkdir -p "$JXKIVO_DEVICE"
if [ -d build/release/device-template ]; then
  cp -r build/release/device-template/. "$JXKIVO_DEVICE/"
fi

# The client's endpoints name the stand-in on loopback (its two ports); no carrier gateway here.
SETUP=build/release/tools/device-setup/jx-device-setup
SERVERS='Software\Corvane\JxKivo\Servers'
for i in 1 2 3 4 5 6; do
  if [ $((i % 2)) -eq 1 ]; then PORT=13001; else PORT=14000; fi
  "$SETUP" set-sz "$SERVERS" "Server$i" "127.0.0.1:$PORT"
done
"$SETUP" set-sz "$SERVERS" Gateway 127.0.0.1:80

SERVICE=build/release/tools/kivo-service/kivo-service
# A second client (another JXKIVO_DEVICE) talks to the stand-in the first run started.
if (exec 3<>/dev/tcp/127.0.0.1/13001) 2>/dev/null; then
  echo "run.sh: the service stand-in already listens on 127.0.0.1:13001; this client uses it"
else
  # Its console reads the terminal (the client does not): "say 10001 10002 你好" and the rest work there.
  "$SERVICE" --fixture tools/kivo-service/fixtures/default.txt &
  SERVICE_PID=$!
  trap 'kill $SERVICE_PID 2>/dev/null || true' EXIT
fi
build/release/client/JxKivo "$@"
