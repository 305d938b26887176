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

# The MIME samples: a measurement, and what else is called .pem: a real
# certificate and private key made by openssl, and plain text.
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
cp fuzz/seeds/pem/measurement.pem "$samples/run7.pem"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=stepvane-check \
  -keyout "$samples/key.pem" -out "$samples/cert.pem" 2>/dev/null
printf 'Notes on the cell\nsecond line\n' >"$samples/notes.pem"
mimetype="$BUILD/tools/stepvane_mimetype"
[ -x "$mimetype" ] || { echo "check-package: $mimetype was not built" >&2; exit 1; }
# One line per sample: name, then the types of Qt, GIO and xdg-mime.
mime_types() {
  local f
  for f in run7.pem cert.pem key.pem notes.pem; do
    printf '%s %s %s %s\n' "$f" \
      "$("$mimetype" "$samples/$f" | cut -f2)" \
      "$(gio info -a standard::content-type "$samples/$f" | sed -n 's/^ *standard::content-type: //p')" \
      "$(XDG_CURRENT_DESKTOP= xdg-mime query filetype "$samples/$f")"
  done
}
remove 2>/dev/null # the types before, without a stepvane installed earlier
mime_types >"$samples/before"
echo "check-package: MIME types before the install (file, Qt, GIO, xdg-mime):"
column -t "$samples/before"

trap 'rm -rf "$samples"; remove' EXIT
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

# The MIME type: installed, naming a measurement by its content although
# ".pem" is a certificate's and a key's name too, and changing the type of
# nothing else. Qt (a Qt file manager), GIO (GNOME Files) and xdg-mime are
# asked about each sample before the install (above) and after it.
[ -s /usr/share/mime/packages/stepvane.xml ] || { echo "check-package: stepvane.xml missing" >&2; exit 1; }
grep -q "^application/x-stepvane-measurement$" /usr/share/mime/types ||
  { echo "check-package: the MIME database was not updated" >&2; exit 1; }
mime_types >"$samples/after"
echo "check-package: MIME types after the install (file, Qt, GIO, xdg-mime):"
column -t "$samples/after"
status=0
while read -r name qt gio xdg; do
  read -r _ qt0 gio0 xdg0 < <(grep "^$name " "$samples/before")
  if [ "$name" = run7.pem ]; then
    for answer in "Qt:$qt" "GIO:$gio" "xdg-mime:$xdg"; do
      [ "${answer#*:}" = application/x-stepvane-measurement ] ||
        { echo "check-package: ${answer%%:*} calls a measurement '${answer#*:}'" >&2; status=1; }
    done
  elif [ "$qt $gio $xdg" != "$qt0 $gio0 $xdg0" ]; then
    echo "check-package: the install changed the type of $name from '$qt0 $gio0 $xdg0' to '$qt $gio $xdg'" >&2
    status=1
  fi
done <"$samples/after"
# The desktop entry takes the measurement type, and only that.
echo "check-package: gio mime application/x-stepvane-measurement:"
gio mime application/x-stepvane-measurement | sed 's/^/  /'
gio mime application/x-stepvane-measurement | grep -q "stepvane.desktop" ||
  { echo "check-package: no application opens a measurement" >&2; status=1; }
if gio mime application/x-x509-ca-cert | grep -q "stepvane.desktop"; then
  echo "check-package: Stepvane opens certificates" >&2; status=1
fi
[ $status -eq 0 ] || exit 1
echo "check-package: stepvane $version installs, runs and validates"
