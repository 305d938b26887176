#!/usr/bin/env bash
# Installs the Debian packages a command needs. Without options: what
# building and testing need (make build, make test, make run). Options add
# the packages of one more job:
#   --bench    Google Benchmark (bench/)
#   --pandas   pandas and numpy, for the comparisons in bench/*.py
#   --fuzz     clang with libFuzzer and the sanitizers (fuzz/)
#   --display  Xvfb, for trying the program without a screen
#   --format   clang-format, for make format-check
#   --package  dpkg-dev, desktop-file-utils, xdg-utils and the MIME database:
#              make package, scripts/check-package.sh
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config
  qt6-base-dev libgl-dev            # Widgets, PrintSupport, Test
  qt6-svg-dev                       # Svg: the graph exported as an SVG image
  fonts-liberation                  # metric-compatible Arial for the windows and the report
  help2man                          # the manual page stepvane.1 from --help, at build time
  cups printer-driver-cups-pdf      # the PDF print queue the printing tests print to
  poppler-utils                     # pdftotext/pdfinfo read the printed PDF back; pdftocairo for the queue
)

for option in "$@"; do
  case "$option" in
    --bench)   packages+=(libbenchmark-dev) ;;
    --pandas)  packages+=(python3-pandas python3-numpy) ;;  # bench/ comparisons
    --fuzz)    packages+=(clang libclang-rt-14-dev) ;;
    --display) packages+=(xvfb xauth) ;;
    --format)  packages+=(clang-format) ;;
    --package) packages+=(dpkg-dev file desktop-file-utils  # make package, scripts/check-package.sh
                          xdg-utils shared-mime-info libfile-mimeinfo-perl  # xdg-mime query filetype
                          libglib2.0-bin openssl bsdextrautils) ;;  # gio; the certificate and key; column
    *) echo "install-deps.sh: unknown option $option (--bench, --pandas, --fuzz, --display, --format, --package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg at work (an unattended upgrade, a second job) holds the
# package manager's lock: wait for it, up to ten minutes, rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${wait_for_lock[@]}" update -qq
$SUDO apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
