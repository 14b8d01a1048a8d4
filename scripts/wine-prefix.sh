# shellcheck shell=bash
# Sourced by the Windows test scripts. stop_wine_prefix PREFIX stops the prefix's wineserver
# and removes the prefix together with what Wine keeps of it in the temporary folder: the
# folder of its server's socket, wine-XXXXXX/server-<device>-<inode of the prefix>.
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
