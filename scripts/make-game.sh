#!/usr/bin/env bash
# Lays out the game folder: the programs next to the data they read.
set -eu
build=${1:-build}
game="$build/game"
mkdir -p "$game"
cp -f "$build/bin/QAR" "$build/bin/TarvoOfOstrel" "$game/"
