#!/usr/bin/env bash
# Builds the Debian package, installs it as a user would, checks the
# installed program and desktop entry, and removes the package again.
# Run by .ci/run; on a developer's machine it leaves no stepvane installed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

make package BUILD="$BUILD"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
deb="$BUILD/stepvane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "check-package: $deb was not made" >&2; exit 1; }
echo "check-package: $deb"
dpkg-deb --field "$deb" Package Version Depends
# The libraries come from the library scan; Qt SVG (the graph's SVG export)
# must be among them.
dpkg-deb --field "$deb" Depends | grep -q "libqt6svg6" ||
  { echo "check-package: the package does not depend on libqt6svg6 (Qt SVG)" >&2; exit 1; }

# Wait for another apt or dpkg to let go of the lock rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
remove() { $SUDO apt-get "${wait_for_lock[@]}" remove -y -qq stepvane >/dev/null || true; }
trap remove EXIT
$SUDO apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "./$deb"

# The installed program answers from its installed path, without a display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/stepvane --version)
[ "$out" = "Stepvane $version" ] || { echo "check-package: --version said '$out'" >&2; exit 1; }
/usr/bin/stepvane --help | grep -q "stepvane.ini"
desktop-file-validate /usr/share/applications/stepvane.desktop
for f in /usr/share/icons/hicolor/scalable/apps/stepvane.svg \
         /usr/share/man/man1/stepvane.1.gz \
         /usr/share/stepvane/manual/index.html \
         /usr/share/stepvane/manual/calibration.html; do
  [ -s "$f" ] || { echo "check-package: $f missing" >&2; exit 1; }
done

# The MIME type: installed, and naming a measurement by its content although
# ".pem" is a certificate's name too; a certificate stays a certificate.
[ -s /usr/share/mime/packages/stepvane.xml ] || { echo "check-package: stepvane.xml missing" >&2; exit 1; }
grep -q "^application/x-stepvane-measurement$" /usr/share/mime/types ||
  { echo "check-package: the MIME database was not updated" >&2; exit 1; }
samples=$(mktemp -d)
trap 'rm -rf "$samples"; remove' EXIT
cp fuzz/seeds/pem/measurement.pem "$samples/run7.pem"
printf -- '-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n' >"$samples/cert.pem"
type=$(XDG_CURRENT_DESKTOP= xdg-mime query filetype "$samples/run7.pem")
[ "$type" = "application/x-stepvane-measurement" ] ||
  { echo "check-package: xdg-mime calls a measurement '$type'" >&2; exit 1; }
type=$(XDG_CURRENT_DESKTOP= xdg-mime query filetype "$samples/cert.pem")
[ "$type" != "application/x-stepvane-measurement" ] ||
  { echo "check-package: xdg-mime calls a certificate a measurement" >&2; exit 1; }
echo "check-package: stepvane $version installs, runs and validates"
