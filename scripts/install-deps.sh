#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  qt6-base-dev libgl-dev            # Widgets, PrintSupport, Test
  libbenchmark-dev                  # bench/
  fonts-liberation                  # metric-compatible Arial for the windows and the report
  cups printer-driver-cups-pdf      # the PDF print queue the printing tests print to
  poppler-utils                     # pdftotext/pdfinfo read the printed PDF back; pdftocairo for the queue
  xvfb xauth                        # a real display for trying the program headless
  python3-pandas                    # bench/ comparison of file reading and writing
  clang libclang-rt-14-dev          # make fuzz (libFuzzer, sanitizers)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
