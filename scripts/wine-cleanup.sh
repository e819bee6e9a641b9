# Sourced by the scripts that run wine. wine_cleanup PREFIX ends the wineserver of that prefix
# (no other) and removes what it keeps in the system's temporary folder: its socket folder,
# server-DEV-INODE after the prefix's device and inode, in /tmp/.wine-UID or, as some wine builds
# keep it, in a /tmp/wine-XXXXXX of its own; the folder that held it goes too when nothing else
# is left there.
wine_cleanup() {
  local prefix=$1
  [[ -d "$prefix" ]] || return 0
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  local server top
  server="server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")"
  for top in "/tmp/.wine-$(id -u)" /tmp/wine-??????; do
    [[ -d "$top/$server" && -O "$top" ]] || continue
    rm -rf "${top:?}/$server"
    rmdir "$top" 2>/dev/null || true
  done
}
