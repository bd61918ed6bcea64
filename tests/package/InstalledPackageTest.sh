#!/usr/bin/env bash
# The Debian package made from this build tree (CPack, as scripts/package makes it from the
# Release tree), unpacked into a temporary root (dpkg-deb -x) and run from there as on an
# operator's machine, HOME in a temporary folder: both programs print the package's version,
# fundhost-call makes the demo books and lists a portfolio, fundhost opens the adjustment
# window under Xvfb and saves a picture of it. Every file the programs create, change or
# remove (traced with strace) lies in HOME, and the unpacked root is left as it was. The
# package holds what an installed program needs (menu entry, icons, manual pages listing
# every option and method, copyright), with computed dependencies, and lintian finds no error.
#
# Usage: InstalledPackageTest.sh BUILD-DIR CPACK VERSION   (KEEP=1 keeps its folder to look at)
# Exit status 77 (skipped) where the Debian tools are missing, except in CI, which must run it.
set -euo pipefail
build=$1 cpack=$2 version=$3

missing=()
for tool in "$cpack" dpkg-deb dpkg-shlibdeps file strace xvfb-run lintian rsvg-convert; do
  command -v "$tool" >/dev/null || missing+=("$(basename "$tool")")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: CI must run the installed-package test, but ${missing[*]} is missing"
    exit 1
  fi
  echo "installed-package test skipped: ${missing[*]} not installed (./scripts/bootstrap package installs them)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fundhost-package.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
root=$work/root home=$work/home
mkdir -p "$root" "$home/run"
chmod 700 "$home/run"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ---- the package --------------------------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made no package"
  exit 1
fi
deb=$(echo "$work"/pkg/*.deb)
[ -f "$deb" ] || { echo "FAIL: no .deb in $work/pkg"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done

if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian reports errors"
fi

dpkg-deb -x "$deb" "$root"
libdir=$(cd "$root" && echo usr/lib/*/fundhost)
expected=(
  usr/bin/fundhost usr/bin/fundhost-call
  "$libdir"/libduRedoz.so "$libdir"/libqxCommon.so "$libdir"/libqxfaLib.so "$libdir"/libqxLib.so
  "$libdir"/libfundhostServices.so "$libdir"/libplatformData.so "$libdir"/libplatformUi.so
  usr/share/applications/fundhost.desktop
  usr/share/icons/hicolor/scalable/apps/fundhost.svg
  usr/share/icons/hicolor/16x16/apps/fundhost.png usr/share/icons/hicolor/48x48/apps/fundhost.png
  usr/share/icons/hicolor/256x256/apps/fundhost.png
  usr/share/man/man1/fundhost.1.gz usr/share/man/man1/fundhost-call.1.gz
  usr/share/man/zh_CN/man1/fundhost.1.gz usr/share/man/zh_CN/man1/fundhost-call.1.gz
  usr/share/doc/fundhost/copyright usr/share/doc/fundhost/changelog.gz
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "the package has no $f"
done
desktop=$root/usr/share/applications/fundhost.desktop
for line in 'Name=基金核算参考主机' 'Exec=fundhost' 'Icon=fundhost' 'Type=Application'; do
  grep -qx "$line" "$desktop" || fail "the desktop entry has no line $line"
done
grep -q '^Categories=.*Office;' "$desktop" || fail "the desktop entry is not in the office category"

# ---- the programs, run from the unpacked root ----------------------------------------------
# A fresh desktop session's environment and nothing else: no XDG folders set, so the user's
# folders are the defaults under HOME.
session=(env -i "PATH=$PATH" "HOME=$home" "XDG_RUNTIME_DIR=$home/run" LANG=C.UTF-8)
trace=(strace -f -qq -s 4096 -e trace=creat,open,openat,openat2,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,truncate,chmod,fchmodat,chown,fchownat,lchown,mknod,mknodat,utimensat,chdir,fchdir)
# run NAME PROGRAM ARGS...: a program of the package, in HOME, every call that can write to a
# file traced; its output in $work/NAME.out and NAME.err.
run() {
  local name=$1
  shift
  (cd "$home" && "${session[@]}" "${trace[@]}" -o "$work/$name.trace" "$@" >"$work/$name.out" 2>"$work/$name.err")
}
says() { cat "$work/$1.out" "$work/$1.err"; }

(cd "$root" && find . -printf '%y %m %s %T@ %p\n' | sort) >"$work/root.before"

run call-version "$root/usr/bin/fundhost-call" --version || fail "fundhost-call --version: $(says call-version)"
[ "$(cat "$work/call-version.out")" = "fundhost-call $version" ] || fail "fundhost-call --version printed $(says call-version)"
run host-version "$root/usr/bin/fundhost" --version || fail "fundhost --version: $(says host-version)"
[ "$(cat "$work/host-version.out")" = "fundhost $version" ] || fail "fundhost --version printed $(says host-version)"

run demo "$root/usr/bin/fundhost-call" --demo 0 || fail "fundhost-call --demo 0: $(says demo)"
books=$home/.local/share/fundhost/fundhost-demo.db
[ -s "$books" ] || fail "the demo books are not in the user's data folder ($books)"
# Portfolio ZH101 on the demo business date 2026-12-21 (day 46377).
run record "$root/usr/bin/fundhost-call" CombiCC_record '<Param FundID="1" CombiID="ZH101" ywrq="46377" />' \
  || fail "CombiCC_record: $(says record)"
run list "$root/usr/bin/fundhost-call" CombiCC_List '<Param FundID="1" CombiID="ZH101" YWRQ="2026-12-21" />' \
  || fail "CombiCC_List: $(says list)"
rows=$(grep -o '<z:row' "$work/list.out" | wc -l)
[ "$rows" -gt 0 ] || fail "CombiCC_List listed no holdings of ZH101: $(says list)"
echo "fundhost-call listed $rows holdings of ZH101"

# xvfb-run starts the X server (its own files are no program's of the package); the host runs
# under strace inside it.
shot=$home/adjustment.png
(cd "$home" && "${session[@]}" xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x900x24" \
  "${trace[@]}" -o "$work/host.trace" env QT_QPA_PLATFORM=xcb timeout 120 \
  "$root/usr/bin/fundhost" --open --screenshot "$shot" >"$work/host.out" 2>"$work/host.err") \
  || fail "fundhost --open --screenshot: $(says host)"
[ "$(stat -c %s "$shot" 2>/dev/null || echo 0)" -gt 10000 ] || fail "no picture of the adjustment window"
! grep -q '无法加载' "$work/host.err" || fail "fundhost did not load a library: $(says host)"
[ -f "$home/.config/fundhost/fundhost.ini" ] || fail "no settings file in the user's config folder"

# ---- nothing written outside HOME ----------------------------------------------------------
(cd "$root" && find . -printf '%y %m %s %T@ %p\n' | sort) >"$work/root.after"
diff "$work/root.before" "$work/root.after" >"$work/root.diff" || fail "the programs changed the unpacked root: $(cat "$work/root.diff")"
# Paths of the calls that succeeded and could write; relative ones count from HOME, where the
# programs ran (a change of folder is itself reported).
for t in "$work"/*.trace; do
  grep -v ' = -1 ' "$t" | grep -Ev '^[0-9]+ +(open|openat|openat2)\(' || true
  grep -E '^[0-9]+ +(open|openat|openat2)\(' "$t" | grep -v ' = -1 ' | grep -E 'O_(WRONLY|RDWR|CREAT|TRUNC)' || true
done | grep -E '^[0-9]+ +[a-z0-9_]+\(' >"$work/writes" || true
written=$(grep -oE '"[^"]*"' "$work/writes" | tr -d '"' | sort -u)
outside=()
while IFS= read -r path; do
  [ -n "$path" ] || continue
  case $path in
    /dev/null) ;;
    /proc/self/fd/*) ;; # a file made unnamed in its folder (O_TMPFILE), linked to its name
    "$home" | "$home"/*) ;;
    /*) outside+=("$path") ;;
    *) ;; # relative to HOME
  esac
done <<<"$written"
if grep -qE '^[0-9]+ +f?chdir\(' "$work/writes"; then
  fail "a program changed its folder: $(grep -E 'chdir' "$work/writes" | head -3)"
fi
[ ${#outside[@]} -eq 0 ] || fail "written outside HOME: ${outside[*]}"
echo "the programs wrote $(wc -l <"$work/writes") times, in HOME to: $(sed "s|$home|~|" <<<"$written" | grep '^~' | tr '\n' ' ')"

# ---- the manual pages list every option and method ----------------------------------------
help_host=$("$root/usr/bin/fundhost" --help)
help_call=$("$root/usr/bin/fundhost-call" --help)
for lang in man1 zh_CN/man1; do
  page=$(zcat "$root/usr/share/man/$lang/fundhost.1.gz" | sed 's/\\-/-/g')
  for opt in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help_host" | sort -u); do
    grep -qF -- "$opt" <<<"$page" || fail "$lang/fundhost.1 does not name $opt"
  done
  page=$(zcat "$root/usr/share/man/$lang/fundhost-call.1.gz" | sed 's/\\-/-/g; s/\\://g')
  for opt in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help_call" | sort -u); do
    grep -qF -- "$opt" <<<"$page" || fail "$lang/fundhost-call.1 does not name $opt"
  done
  for method in $(sed -n 's/^方法: //p' <<<"$help_call" | tr -d ','); do
    grep -qF -- "$method" <<<"$page" || fail "$lang/fundhost-call.1 does not name method $method"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "installed-package test: $failures failures"
  exit 1
fi
echo "installed-package test passed"
