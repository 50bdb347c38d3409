# Sourced by the scripts that run Windows programs under Wine.

# wine32_unavailable: returns 0, with wine_env_reason set, when this machine
# cannot run 32-bit Windows programs.
wine32_unavailable() {
  if kernel_refuses_32bit; then
    wine_env_reason="this kernel runs no 32-bit programs (ia32 emulation is off), so 32-bit Wine cannot start"
    return 0
  fi
  if [ ! -x /usr/lib/wine/wine ]; then
    wine_env_reason="32-bit Wine (wine32:i386) is not installed"
    return 0
  fi
  return 1
}

# kernel_refuses_32bit: returns 0 when the kernel has its 32-bit support
# switched off (ia32_emulation): the 32-bit loader is there (Debian's
# libc6-i386 or libc6:i386) but cannot be started.
kernel_refuses_32bit() {
  [ -e /lib/ld-linux.so.2 ] && ! /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# wine_env_for PROGRAM.exe: exports the Wine loader and server that run the
# program (Debian's 32-bit or 64-bit Wine, by the program's PE header) and
# quiet settings (a WINEDEBUG already set is kept); returns 1 with
# wine_env_reason set when this machine cannot run it.
wine_env_for() {
  local kind
  kind=$(file -b "$1")
  export WINEDEBUG=${WINEDEBUG:--all}
  # Wine must not offer to download its Mono and Gecko add-ons.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  case "$kind" in
    PE32+*)
      if [ ! -x /usr/lib/wine/wine64 ]; then
        wine_env_reason="64-bit Wine (wine64) is not installed"
        return 1
      fi
      export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 ;;
    PE32*)
      if wine32_unavailable; then
        return 1
      fi
      export WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 ;;
    *)
      wine_env_reason="$1 is not a Windows program ($kind)"
      return 1 ;;
  esac
}
