#!/bin/sh
# `cmake --install` into a scratch prefix, then the layout a user gets:
#   install_check.sh <cmake> <build dir> <scratch dir>
set -eu
cmake=$1 build=$2 root=$3
rm -rf "$root"
"$cmake" --install "$build" --prefix "$root/usr" >"$root.log" 2>&1 || { cat "$root.log"; exit 1; }
fail=0
need() {
  if [ ! -e "$root/usr/$1" ]; then echo "missing: $1"; fail=1; fi
}
need libexec/zolt-quillon/zolt-quillon
need libexec/zolt-quillon/zolt-quillon-sim
need bin/zolt-quillon
need bin/zolt-quillon-sim
need lib/udev/rules.d/70-zolt-quillon.rules
need share/applications/zolt-quillon.desktop
need share/icons/hicolor/32x32/apps/zolt-quillon.png
# The links in bin reach the programs (which find their help book beside them).
for p in zolt-quillon zolt-quillon-sim; do
  if [ ! -x "$root/usr/bin/$p" ] || [ "$(readlink -f "$root/usr/bin/$p")" != "$(readlink -f "$root/usr/libexec/zolt-quillon/$p")" ]; then
    echo "bin/$p does not lead to libexec/zolt-quillon/$p"; fail=1
  fi
done
# The help book goes along.
need libexec/zolt-quillon/doc.zip
grep -q 'ATTR{idVendor}=="0403", ATTR{idProduct}=="7f80"' "$root/usr/lib/udev/rules.d/70-zolt-quillon.rules" || { echo "udev rule lacks the ids"; fail=1; }
grep -q 'TAG+="uaccess"' "$root/usr/lib/udev/rules.d/70-zolt-quillon.rules" || { echo "udev rule lacks uaccess"; fail=1; }
grep -q '^Exec=zolt-quillon$' "$root/usr/share/applications/zolt-quillon.desktop" || { echo "desktop entry lacks Exec"; fail=1; }
[ $fail -eq 0 ] && echo "install layout OK"
rm -rf "$root" "$root.log"
exit $fail
