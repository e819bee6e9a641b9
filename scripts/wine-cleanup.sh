# Sourced by the scripts that run wine. wine_cleanup PREFIX ends the wineserver of that prefix
# (no other) and removes what it keeps in the system's temporary folder: its socket folder,
# /tmp/.wine-UID/server-DEV-INODE after the prefix's device and inode, and /tmp/.wine-UID itself
# when nothing else is left there.
wine_cleanup() {
  local prefix=$1
  [[ -d "$prefix" ]] || return 0
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  local top="/tmp/.wine-$(id -u)"
  rm -rf "$top/server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")"
  rmdir "$top" 2>/dev/null || true
}
