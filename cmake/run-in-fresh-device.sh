#!/bin/sh
# Runs a test program in an empty device root, so every run starts from the same state.
rm -rf "$JXKIVO_DEVICE" && mkdir -p "$JXKIVO_DEVICE" && exec "$@"
