# Shared by the Windows test scripts (sourced, not run): their arguments, the build of each DLL
# and the Wine prefix they run in.
#   [win32|win64]... [LINUX_BUILD_DIR]
# win32 is the 32-bit DLL in build-win32, win64 the 64-bit one in build-win64; naming neither
# means both. LINUX_BUILD_DIR is a built Linux tree that the DLLs are compared with.

windows_arches=()
linux=""
for argument in "$@"; do
  case "$argument" in
    win32 | win64) windows_arches+=("$argument") ;;
    *)
      if [ -n "$linux" ]; then
        echo "usage: $0 [win32|win64]... [LINUX_BUILD_DIR]" >&2
        exit 2
      fi
      linux=$argument
      ;;
  esac
done
[ ${#windows_arches[@]} -gt 0 ] || windows_arches=(win32 win64)
if [ -n "$linux" ] && [ ! -f "$linux/Brisklet.so" ]; then
  echo "$linux is not a built Linux tree (usage: $0 [win32|win64]... [LINUX_BUILD_DIR])" >&2
  exit 2
fi

# The toolchain file of each architecture.
windows_toolchain() {
  case "$1" in
    win32) echo cmake/mingw-w64-i686.cmake ;;
    win64) echo cmake/mingw-w64-x86_64.cmake ;;
  esac
}

# Configures and builds build-ARCH.
build_windows() {
  scripts/build.sh "build-$1" -DCMAKE_TOOLCHAIN_FILE="$(windows_toolchain "$1")" \
    ${linux:+-DBRISKLET_LINUX_BUILD="$PWD/$linux"}
}

# A fresh 64-bit prefix at $1, which runs the 64-bit programs and (through WoW64) the 32-bit
# ones; one wineserver is kept up until stop_wine.
start_wine() {
  export WINEPREFIX=$1
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1
}
# Stops the wineserver and removes the prefix together with what Wine keeps of it in the
# temporary folder: the folder of its server's socket, wine-XXXXXX/server-<device>-<inode>.
stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && stop_wine_prefix "$WINEPREFIX"
  return 0
}
stop_wine_prefix() {
  local prefix=$1 device inode server dir
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  if [ -d "$prefix" ]; then
    read -r device inode < <(stat -c '%d %i' "$prefix")
    server=$(printf 'server-%x-%x' "$device" "$inode")
    for dir in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
      [ -d "$dir" ] || continue
      rm -rf "$dir"
      rmdir "$(dirname "$dir")" 2>/dev/null || true
    done
  fi
  rm -rf "$prefix"
}

# Fails when the tests left something in the prefix's Windows temporary folder.
check_wine_temp_empty() {
  local left
  left=$(ls -A "$1"/drive_c/users/*/Temp 2>/dev/null || true)
  if [ -n "$left" ]; then
    echo "the Windows tests left these in Wine's temporary folder:" >&2
    echo "$left" >&2
    return 1
  fi
}

