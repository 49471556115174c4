#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it against the local service stand-in.
# With a display (DISPLAY set) the screen is a window; without one the client runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DJX_BENCH=OFF >/dev/null
# Only what runs here: the client, the service stand-in and the device template it copies.
cmake --build build/release -j"$(nproc)" --target JxKivo kivo-service jx_device_template

export JXKIVO_DEVICE="${JXKIVO_DEVICE:-${XDG_DATA_HOME:-$HOME/.local/share}/jxkivo/device}"
mkdir -p "$JXKIVO_DEVICE"
if [ -d build/release/device-template ]; then
  cp -r build/release/device-template/. "$JXKIVO_DEVICE/"
fi

SERVICE=build/release/tools/kivo-service/kivo-service
if [ -x "$SERVICE" ]; then
  "$SERVICE" --fixture tools/kivo-service/fixtures/default.txt &
  SERVICE_PID=$!
  trap 'kill $SERVICE_PID 2>/dev/null || true' EXIT
fi
build/release/client/JxKivo "$@"
