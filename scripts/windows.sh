# Sourced by the Windows scripts: the wine they run the program under, and
# the check that the program needs no DLL beyond Windows' own.

# A prefix of the build's own ($1), made before anything waits for it; no
# Mono or Gecko, which a console program never needs.
qth_use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
}

# Fails naming any DLL that $1 needs and Windows does not ship.
qth_windows_dlls_only() {
  local dll
  for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case $dll in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll) ;;
      *)
        echo "$1 needs $dll, which Windows does not have" >&2
        return 1
        ;;
    esac
  done
}
