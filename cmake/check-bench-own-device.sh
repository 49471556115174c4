#!/bin/sh
# Runs a benchmark as a person runs one by hand, with no device root named, and checks that it left
# nothing behind: neither its own device root in the temporary folder nor the user's default device.
# usage: check-bench-own-device.sh WORK-FOLDER PROGRAM [ARGUMENTS...]
set -u
work=$1
shift
rm -rf "$work" && mkdir -p "$work/tmp" "$work/home" || exit 1
env -u JXKIVO_DEVICE TMPDIR="$work/tmp" HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$@" || exit 1
left=$(find "$work" -mindepth 2 | head -5)
if [ -n "$left" ]; then
  echo "left behind:"
  echo "$left"
  exit 1
fi
rm -rf "$work"
