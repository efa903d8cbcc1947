# Shared by the project's scripts: packages, the build, a private X display and a private Wine prefix.
# Source it; it defines functions only.

HK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
HK_BUILD="${HK_BUILD:-$HK_ROOT/build}"  # overridable, so that parallel work trees keep apart
HK_PACKAGES=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb xdotool x11-utils imagemagick
             cmake make googletest git unzip faketime python3-fusepy)
HK_STARTED_PIDS=()

hk_say() { printf '%s\n' "$*" >&2; }
hk_die() { hk_say "$(basename "$0"): $*"; exit 1; }

hk_missing_packages() {
    local missing=() p
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 || missing+=(i386-architecture)
    for p in "${HK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
    done
    printf '%s\n' "${missing[@]}"
}

# Installs what is missing; quick when everything is there already.
hk_ensure_packages() {
    local missing
    missing=$(hk_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        hk_die "these packages are missing and only root can install them: $(echo $missing)"
    fi
    command -v apt-get >/dev/null || hk_die "apt-get not found: install $(echo $missing) by hand"
    hk_say "Installing: $(echo $missing)"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || hk_die "apt-get update failed"
    apt-get install -y -qq --no-install-recommends "${HK_PACKAGES[@]}" >/dev/null ||
        hk_die "apt-get install failed"
}

hk_build() {
    mkdir -p "$HK_BUILD"
    cmake -S "$HK_ROOT" -B "$HK_BUILD" -DCMAKE_TOOLCHAIN_FILE="$HK_ROOT/cmake/mingw-i686.cmake" \
          -DCMAKE_BUILD_TYPE=Release >"$HK_BUILD/configure.log" 2>&1 ||
        { cat "$HK_BUILD/configure.log" >&2; hk_die "cmake configure failed"; }
    cmake --build "$HK_BUILD" -j"$(nproc)" >"$HK_BUILD/build.log" 2>&1 ||
        { tail -n 60 "$HK_BUILD/build.log" >&2; hk_die "build failed"; }
}

# The release zip and its .sha256, from what hk_build built.
hk_build_package() {
    cmake --build "$HK_BUILD" --target package >"$HK_BUILD/package.log" 2>&1 ||
        { tail -n 40 "$HK_BUILD/package.log" >&2; hk_die "packaging failed"; }
}

# Starts an Xvfb of our own on a display that the server itself finds free (-displayfd), so that
# scripts started at the same moment never share one; sets DISPLAY.
hk_start_xvfb() {
    local number_file i
    number_file=$(mktemp) || hk_die "no temporary file for the display number"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    HK_STARTED_PIDS+=($!)
    for i in $(seq 100); do
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(tr -dc 0-9 <"$number_file")"
            rm -f "$number_file"
            xdpyinfo >/dev/null 2>&1 && return 0
            hk_die "Xvfb on $DISPLAY does not answer"
        fi
        sleep 0.1
    done
    rm -f "$number_file"
    hk_die "Xvfb did not start"
}

# A private 32-bit prefix under build/, made once and reused; sets WINEPREFIX.
hk_start_wine() {
    export WINEPREFIX="${1:-$HK_BUILD/wineprefix}" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    command -v wine >/dev/null || hk_die "wine not found"
    # The new prefix links its Desktop and Documents to the Unix home: a scratch home of its own
    # keeps a folder chooser's stray OK out of the real one.
    export HOME="$WINEPREFIX.home"
    mkdir -p "$HOME"
    if [ "$(cat "$WINEPREFIX/.hollowkeep-ready" 2>/dev/null)" != "$HOME" ]; then
        # A prefix left half-made by an interrupted run is made again from scratch.
        case "$WINEPREFIX" in "$HK_BUILD"/*) rm -rf "$WINEPREFIX" ;; esac
        wineboot -i >/dev/null 2>&1 || hk_die "wineboot failed for $WINEPREFIX"
        # No window manager: unmanaged windows avoid a 2 s wait on every hide; a crash must end the
        # process instead of waiting in a dialog.
        cat >"$WINEPREFIX/hollowkeep.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
        wine regedit /S "$WINEPREFIX/hollowkeep.reg" >/dev/null 2>&1
        wineserver -w
        echo "$HOME" >"$WINEPREFIX/.hollowkeep-ready"
    fi
    # A persistent server of our own, started before any program under test so that its services
    # inherit none of that program's debug settings.
    wineserver -p
    HK_WINE_STARTED=1
    # Start the prefix's services now, detached from our output: a service that inherited a
    # test runner's pipe would keep the runner waiting for the end of it.
    wine wineboot >/dev/null 2>&1 </dev/null
}

hk_stop_all() {
    if [ -n "${HK_WINE_STARTED:-}" ]; then
        wineserver -k >/dev/null 2>&1
        HK_WINE_STARTED=
    fi
    local pid
    for pid in "${HK_STARTED_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    HK_STARTED_PIDS=()
}
