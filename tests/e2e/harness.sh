# Runs hollowkeep.exe under Wine for one case and observes it: the host's folders and registry key,
# the program's relay trace turned into events, its window and boxes through the driver, the screen.
# Sourced by run-case and fault-cases; expects DISPLAY and WINEPREFIX from scripts/test.

TRACED_CALLS='user32.MessageBeep;user32.MessageBoxA;shell32.Shell_NotifyIconA;user32.TrackPopupMenu'
HOST_KEY='HKEY_LOCAL_MACHINE\Software\Harrowick\Quorvane\1.0'
WAIT_SECONDS=10
POLL_SECONDS=0.05
# Wine's tray window (no window manager) draws its first icon in this 16x16 cell; measured.
ICON_CELL_X=5
ICON_CELL_Y=24
ICON_CELL_SIZE=16
# The popup menu's first and last items lie this far inside its top and bottom edges.
MENU_ITEM_INSET=12
CORE_FILES=(biome.qvs cradle.qvs "The Roster" "The Barrow")
# What the driver posts: tray notifications and menu commands.
WM_MOUSEMOVE=0x200 WM_LBUTTONDOWN=0x201 WM_LBUTTONUP=0x202 WM_LBUTTONDBLCLK=0x203
WM_RBUTTONDOWN=0x204 WM_RBUTTONUP=0x205 WM_RBUTTONDBLCLK=0x206 WM_MBUTTONDOWN=0x207 WM_MBUTTONUP=0x208
WM_MBUTTONDBLCLK=0x209
IDM_QUICK_BACKUP=100 IDM_QUICK_RESTORE=101 IDM_BACKUP_AS=200 IDM_RESTORE_FROM=201 IDM_EXIT=500
# What the program shows.
ERROR_BOX_STYLE=0x10 QUESTION_STYLE=0x24
QUESTION='It is not recommended that you restore while Quorvane is running.\nAre you sure that you want to restore?'
QUESTION_EVENT="box $QUESTION_STYLE Hollowkeep 0.2|$QUESTION"
QUESTION_BOX="box \"$QUESTION\" Yes No"

# Automatic backups would copy into the run folder on their own: off unless a case wants them
# (1 on, 0 off, - the value absent, keep: as the program left it).
BACK_UP_EACH_SAVE=0
KEEP_FREE_MIB=-  # the floor of free space that automatic backups keep, in MiB (-: absent, the default)
SECOND_PLACE=-   # the folder of the automatic backups' second copy (-: absent, none; keep: as left)
SETTINGS_KEY='HKEY_CURRENT_USER\Software\Hollowkeep'
PROGRAM_PID=
PROGRAM_RUNNER=()  # what the program is started under, as env or faketime
CASE_DIR=
MOUNTS=()
IMMUTABLE=()
SKIPPED=77  # the exit code that CTest counts as a skipped test

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    [ -f "${RELAY_LOG:-}" ] && { echo "events so far:" >&2; events >&2; }
    exit 1
}

# Whatever happens, nothing of this case outlives it: no process, no held file, no mount, no
# immutable file.
stop_all() {
    stop_references
    release_files
    # A program inside a held rename ends only once the rename fails.
    [ -z "${HELD_PID:-}" ] || touch "$HELD_RELEASE"
    stop_program
    release_rename
    make_mutable
    unmount_all
    local left
    left=$(mounts_under "$CASE_DIR")
    [ -z "$left" ] || { echo "FAIL: still mounted: $left" >&2; exit 1; }
}

# Its input closed, the reference driver takes its icon away and ends.
stop_references() {
    [ -n "${REFERENCES_PID:-}" ] || return 0
    local pid=$REFERENCES_PID input=${REFERENCES[1]:-}
    REFERENCES_PID=
    [ -n "$input" ] && exec {input}>&-
    sleep 0.5
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

stop_program() {
    [ -n "$PROGRAM_PID" ] || return 0
    if kill -0 "$PROGRAM_PID" 2>/dev/null; then
        kill "$PROGRAM_PID" 2>/dev/null
        sleep 0.5
        kill -9 "$PROGRAM_PID" 2>/dev/null
    fi
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
}

begin_case() {
    [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ] || { echo "run through scripts/test (DISPLAY, WINEPREFIX)" >&2; exit 1; }
    CASE_DIR="$OUT_ROOT/$1"
    unmount_leftovers "$CASE_DIR"
    rm -rf "$CASE_DIR"
    mkdir -p "$CASE_DIR/host/home" "$CASE_DIR/host/portraits" "$CASE_DIR/host/lineage" "$CASE_DIR/run"
    HOME_DIR="$CASE_DIR/host/home"
    PORTRAIT_DIR="$CASE_DIR/host/portraits"
    LINEAGE_DIR="$CASE_DIR/host/lineage"
    RUN_DIR="$CASE_DIR/run"
    BACKUP_DIR="$RUN_DIR/AUTOSAVE"
    RELAY_LOG="$CASE_DIR/relay.log"
    trap stop_all EXIT
    # The pointer rests away from the notification area, where it would send mouse notifications.
    xdotool mousemove 600 600
}

winpath() {
    local path="Z:$1"
    printf '%s' "${path//\//\\}"
}

# In a .reg file's strings every backslash is doubled.
reg_string() {
    local path
    path=$(winpath "$1")
    printf '"%s"' "${path//\\/\\\\}"
}

settings_section() {
    case $BACK_UP_EACH_SAVE in
        keep) return 0 ;;
        -) printf '[%s]\n"Back Up Each Save"=-\n' "$SETTINGS_KEY" ;;
        *) printf '[%s]\n"Back Up Each Save"=dword:%08x\n' "$SETTINGS_KEY" "$BACK_UP_EACH_SAVE" ;;
    esac
    case $KEEP_FREE_MIB in
        -) printf '"Keep Free MiB"=-\n' ;;
        *) printf '"Keep Free MiB"=dword:%08x\n' "$KEEP_FREE_MIB" ;;
    esac
    case $SECOND_PLACE in
        keep) ;;
        -) printf '"Second Place"=-\n' ;;
        *) printf '"Second Place"=%s\n' "$(reg_string "$SECOND_PLACE")" ;;
    esac
}

# The home folder is given without its trailing backslash, the program adds it.
write_registry() {
    local reg="$CASE_DIR/host.reg"
    cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Debug]
"RelayInclude"="$TRACED_CALLS"

$(settings_section)

[-$HOST_KEY]

[$HOST_KEY]
"Home Directory"=$(reg_string "$HOME_DIR")
"Portrait Directory"=$(reg_string "$PORTRAIT_DIR/")
"Lineage Directory"=$(reg_string "$LINEAGE_DIR/")
REG
    wine regedit /S "$(winpath "$reg")" >/dev/null 2>&1 || fail "regedit could not import $reg"
}

# The program's folder chooser, as the driver reads it: its line of text, and OK's state.
expect_chooser() {
    local title=$1 state=${2:-} seen
    seen=$(drive chooser) || fail "no folder chooser opened"
    [[ $seen == "chooser \"$title\" OK "*", count 1" && $seen != *"OK enabled, selected \"\""* ]] ||
        fail "chooser: $seen"
    [ -z "$state" ] || [[ $seen == *" OK $state, "* ]] || fail "chooser: $seen"
}

# A user opens the tree from its top: Desktop, My Computer, the drive Z:, then folder after folder.
select_in_chooser() {
    local parts
    IFS=/ read -ra parts <<<"${1#/}"
    drive select Desktop "My Computer" Z: "${parts[@]}" >/dev/null || fail "could not select $1 in the chooser"
}

# The command's chooser, with folder picked in its tree, and OK.
choose_folder() {
    local command=$1 title=$2 folder=$3
    drive command "$command"
    expect_chooser "$title"
    select_in_chooser "$folder"
    drive chooser-press OK
    drive chooser-closed || fail "the chooser stayed open after OK"
}

# Each file holds its own name and where it came from, so that a copy shows its source.
put() {
    local dir=$1 name
    shift
    for name in "$@"; do
        printf '%s from %s\n' "$name" "$(basename "$dir")" >"$dir/$name"
    done
}

# The tip and the balloon's text are copied into the shell's record by lstrcpynA: with this among
# the traced calls, the trace shows them.
TRACED_TEXTS='kernel32.lstrcpynA'
# A save settles in 10 s and the watch looks every 5 s: a backup follows a save within 15 s and a
# little.
BACKUP_SECONDS=30

# The texts the program put into the shell's larger record (this shell's): "tip <text>",
# "balloon-title <text>" and "balloon <text>", by the size of their fields.
shown_texts() {
    # Wine writes a quote inside the text as \".
    local line re='lstrcpynA\([0-9a-f]+,[0-9a-f]+ "(([^"\\]|\\.)*)"(\.\.\.)?,([0-9a-f]+)\)'
    grep -aiE 'Call kernel32\.lstrcpynA' "$RELAY_LOG" | while IFS= read -r line; do
        [[ $line =~ $re ]] || continue
        case $((16#${BASH_REMATCH[4]})) in
            128) echo "tip ${BASH_REMATCH[1]}" ;;
            64) echo "balloon-title ${BASH_REMATCH[1]}" ;;
            256) echo "balloon ${BASH_REMATCH[1]}" ;;
        esac
    done
}

last_tip() {
    shown_texts | grep '^tip ' | tail -n 1
}

await_tip() {
    local pattern=$1 deadline=$((SECONDS + BACKUP_SECONDS))
    until [[ $(last_tip) == $pattern ]]; do
        ((SECONDS < deadline)) || fail "the tip never read \"$pattern\" (last: $(last_tip))"
        sleep 0.2
    done
}

# The whole backup set, each kind with names the backup must pass over.
lay_out_host() {
    put "$HOME_DIR" "${CORE_FILES[@]}" Hall.Keepsakes Spring.Keepsakes notes.txt
    put "$PORTRAIT_DIR" 7abc.qpt 0001.qpt abcd.qpt 12345.qpt 5xyz.qln
    put "$LINEAGE_DIR" 3xyz.qln x123.qln 4abc.qpt
}

FULL_BACKUP=(
    "Hall.Keepsakes" "Lineage/3xyz.qln" "Portraits/0001.qpt" "Portraits/7abc.qpt" "Spring.Keepsakes"
    "The Barrow" "The Roster" "biome.qvs" "cradle.qvs"
)

# Relative paths of the files under a folder, one a line, sorted. A backup folder's history (the
# time of its newest backup, its copies' checksums and its earlier backups) is left out: the cases of
# the history look at it.
list_files() {
    [ -d "$1" ] || return 0
    (cd "$1" && find . -type f ! -path './Earlier backups/*' ! -name 'Hollowkeep backup time' \
        ! -name 'Hollowkeep checksums' |
        sed 's|^\./||' | LC_ALL=C sort)
}

expect_files() {
    local dir=$1
    shift
    local expected actual
    expected=$( (($#)) && printf '%s\n' "$@" | LC_ALL=C sort)
    actual=$(list_files "$dir")
    [ "$actual" = "$expected" ] ||
        fail "files in $dir: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | tr '\n' ' ')"
}

# Every file of the backup is the same as the host file it was copied from; the folder's history
# (its time, its copies' checksums, its earlier backups) is none of them.
expect_backup_matches_host() {
    local file source
    while IFS= read -r file; do
        case $file in
            "Hollowkeep backup time" | "Hollowkeep checksums" | "Earlier backups/"*) continue ;;
            Portraits/*) source="$PORTRAIT_DIR/${file#Portraits/}" ;;
            Lineage/*) source="$LINEAGE_DIR/${file#Lineage/}" ;;
            *) source="$HOME_DIR/$file" ;;
        esac
        cmp -s "$source" "$BACKUP_DIR/$file" || fail "AUTOSAVE/$file differs from $source"
    done < <(list_files "$BACKUP_DIR")
}

start_program() {
    write_registry
    (cd "$RUN_DIR" && WINEDEBUG=+relay exec "${PROGRAM_RUNNER[@]}" wine "$EXE" "$@" >/dev/null 2>"$RELAY_LOG" </dev/null) &
    PROGRAM_PID=$!
    drive window >"$CASE_DIR/window.txt" || fail "the program's window did not appear"
    # Another copy would own the first place in the tray and take the clicks meant for this one.
    grep -q ' count 1$' "$CASE_DIR/window.txt" || fail "another copy of the program is running"
}

drive() {
    WINEDEBUG=-all wine "$DRIVER" "$@"
}

# The program's traced calls, one a line: NIM_ADD, NIM_MODIFY, NIM_DELETE, "beep 100",
# "box 0x24 <caption>|<text>", "menu <flags> <x> <y>".
events() {
    # Wine cuts a long text short with "...".
    local line re_box='MessageBoxA\([0-9a-f]+,[0-9a-f]+ "([^"]*)"(\.\.\.)?,[0-9a-f]+ "([^"]*)",([0-9a-f]+)\)'
    local re_menu='TrackPopupMenu\([0-9a-f]+,([0-9a-f]+),([0-9a-f]+),([0-9a-f]+),'
    local operations=(NIM_ADD NIM_MODIFY NIM_DELETE)
    grep -aE 'Call (user32|shell32)\.' "$RELAY_LOG" | while IFS= read -r line; do
        if [[ $line =~ Shell_NotifyIconA\(([0-9a-f]+), ]]; then
            echo "${operations[$((16#${BASH_REMATCH[1]}))]:-NIM_$((16#${BASH_REMATCH[1]}))}"
        elif [[ $line =~ MessageBeep\(([0-9a-f]+)\) ]]; then
            echo "beep $((16#${BASH_REMATCH[1]}))"
        elif [[ $line =~ $re_box ]]; then
            printf 'box 0x%x %s|%s\n' "$((16#${BASH_REMATCH[4]}))" "${BASH_REMATCH[3]}" "$(question_sentences "${BASH_REMATCH[1]}")"
        elif [[ $line =~ $re_menu ]]; then
            echo "menu $((16#${BASH_REMATCH[1]})) $((16#${BASH_REMATCH[2]})) $((16#${BASH_REMATCH[3]}))"
        fi
    done
}

count_events() {
    events | grep -cxF -- "$1"
}

# Waits until the event has happened count times in all; a later step may rely on the earlier ones.
await_event() {
    local event=$1 count=${2:-1} deadline=$((SECONDS + WAIT_SECONDS))
    while (($(count_events "$event") < count)); do
        ((SECONDS < deadline)) || fail "waited in vain for \"$event\" to happen $count times"
        sleep "$POLL_SECONDS"
    done
}

expect_events() {
    local expected actual
    expected=$(printf '%s\n' "$@")
    actual=$(events | tee "$CASE_DIR/events.txt")
    [ "$actual" = "$expected" ] || fail "events differ (- expected, + seen):
$(diff <(echo "$expected") <(echo "$actual"))"
}

# As expect_events, for a case where the real pointer sends picture swaps of its own.
expect_events_but_swaps() {
    local expected actual
    expected=$(printf '%s\n' "$@")
    actual=$(events | tee "$CASE_DIR/events.txt" | grep -vx NIM_MODIFY)
    [ "$actual" = "$expected" ] || fail "events other than picture swaps differ (- expected, + seen):
$(diff <(echo "$expected") <(echo "$actual"))"
}

expect_output() {
    local expected=$1 seen
    shift
    seen=$("$@")
    [ "$seen" = "$expected" ] || fail "$*: expected [$expected], saw [$seen]"
}

repeat() {
    local i
    for ((i = 0; i < $1; ++i)); do echo "$2"; done
}

# A box's text, but the question only by its two sentences, without the lines on the backup after
# them (the trace may also cut it short).
question_sentences() {
    if [[ $1 == "$QUESTION"* ]]; then printf '%s' "$QUESTION"; else printf '%s' "$1"; fi
}

expect_boxes() {
    local count=$1 seen line
    shift
    seen=$(drive boxes "$count") || fail "expected $count boxes, saw: $seen"
    seen=$(while IFS= read -r line; do
        [[ $line == "box \"$QUESTION"* ]] && line="box \"$QUESTION\"${line##*\"}"
        printf '%s\n' "$line"
    done <<<"$seen")
    [ "$(echo "$seen" | LC_ALL=C sort)" = "$(printf '%s\n' "$@" | LC_ALL=C sort)" ] ||
        fail "boxes: expected [$*], saw [$seen]"
}

await_exit() {
    local deadline=$((SECONDS + WAIT_SECONDS)) code
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "the program did not end"
        sleep "$POLL_SECONDS"
    done
    wait "$PROGRAM_PID"
    code=$?
    PROGRAM_PID=
    [ "$code" = 0 ] || fail "exit code $code"
}

screenshot() {
    import -window root "$CASE_DIR/$1.png" || fail "no screenshot"
}

# Upper-left corner of Wine's tray window as "x y".
tray_origin() {
    xwininfo -name "Wine System Tray" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        END {if (x == "") exit 1; print x, y}'
}

icon_center() {
    local x y
    read -r x y < <(tray_origin) || return 1
    echo "$((x + ICON_CELL_X + ICON_CELL_SIZE / 2)) $((y + ICON_CELL_Y + ICON_CELL_SIZE / 2))"
}

# Crops the icon's cell out of a fresh screenshot into $CASE_DIR/<name>.png.
crop_icon() {
    local x y
    read -r x y < <(tray_origin) || fail "no tray window"
    screenshot "$1-screen"
    convert "$CASE_DIR/$1-screen.png" -crop "${ICON_CELL_SIZE}x${ICON_CELL_SIZE}+$((x + ICON_CELL_X))+$((y + ICON_CELL_Y))" \
        +repage "$CASE_DIR/$1.png"
}

same_picture() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# The shell repaints in its own time: polls until the icon's cell shows the reference picture.
await_picture() {
    local reference=$1 name=$2 deadline=$((SECONDS + WAIT_SECONDS))
    until crop_icon "$name" && same_picture "$CASE_DIR/$name.png" "$reference"; do
        ((SECONDS < deadline)) || fail "the tray icon never showed $(basename "$reference") (see $CASE_DIR/$name.png)"
        sleep "$POLL_SECONDS"
    done
}

# Reference crops of the two pictures as this shell draws them: ref-idle.png and ref-busy.png.
take_reference_pictures() {
    local name shown previous=/dev/null
    coproc REFERENCES { WINEDEBUG=-all wine "$DRIVER" show-icons "$(winpath "$RES/hollowkeep.ico")" \
        "$(winpath "$RES/doingbackup.ico")" 2>&1; }
    local pid=$REFERENCES_PID
    for name in ref-idle ref-busy; do
        read -r -t "$WAIT_SECONDS" shown <&"${REFERENCES[0]}" || fail "the reference icon was not shown"
        await_new_picture "$name" "$previous"
        previous="$CASE_DIR/$name.png"
        echo >&"${REFERENCES[1]}"
    done
    wait "$pid" || fail "the reference icons ended badly"
    REFERENCES_PID=
}

# The shell has drawn a new picture when the cell holds more than one colour, differs from the
# previous picture and looks the same in two screenshots in a row.
await_new_picture() {
    local name=$1 previous=$2 deadline=$((SECONDS + WAIT_SECONDS)) last="$CASE_DIR/$1-last.png"
    crop_icon "$name"
    until [ "$(convert "$CASE_DIR/$name.png" -format %k info:)" -gt 1 ] && ! same_picture "$CASE_DIR/$name.png" "$previous" &&
        [ -f "$last" ] && same_picture "$CASE_DIR/$name.png" "$last"; do
        ((SECONDS < deadline)) || fail "the tray cell did not settle on a new picture"
        cp "$CASE_DIR/$name.png" "$last"
        sleep 0.2
        crop_icon "$name"
    done
    rm -f "$last" "$CASE_DIR/$name-screen.png"
}

# Geometry "WxH+X+Y" of the program's open popup menu: its viewable X window other than the hidden one.
open_menu() {
    local id geometry
    while read -r id geometry; do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$geometry"; return 0; }
    done < <(xwininfo -root -tree | awk '/\("hollowkeep.exe" "hollowkeep.exe"\)/ && !/"Hollowkeep"/ && !/ 1x1\+/ {
        for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+/) print $1, $i }')
    return 1
}

# Prints the menu's geometry; fails quietly, as it runs in a command substitution.
await_menu() {
    local deadline=$((SECONDS + WAIT_SECONDS))
    until open_menu; do
        ((SECONDS < deadline)) || return 1
        sleep "$POLL_SECONDS"
    done
}

await_menu_closed() {
    local deadline=$((SECONDS + WAIT_SECONDS))
    while open_menu >/dev/null; do
        ((SECONDS < deadline)) || fail "the popup menu stayed open"
        sleep "$POLL_SECONDS"
    done
}

# The host's files as "<checksum>  <path>" lines, to see whether a restore touched them.
host_state() {
    (cd "$CASE_DIR/host" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
}

lay_out_backup() {
    mkdir -p "$BACKUP_DIR/Portraits" "$BACKUP_DIR/Lineage"
    put "$BACKUP_DIR" "${CORE_FILES[@]}" Hall.Keepsakes
    put "$BACKUP_DIR/Portraits" 7abc.qpt 9zzz.qpt
    put "$BACKUP_DIR/Lineage" 3xyz.qln abcd.qln
    # Taken an hour ago: a host file of the same size written within the same clock tick would
    # look like its copy, and a restore leaves such a file as it is.
    find "$BACKUP_DIR" -type f -exec touch -d '-1 hour' {} +
}

expect_restored() {
    local name
    for name in "${CORE_FILES[@]}"; do
        cmp -s "$BACKUP_DIR/$name" "$HOME_DIR/$name" || fail "$name was not restored"
    done
    for name in 7abc.qpt 9zzz.qpt; do
        cmp -s "$BACKUP_DIR/Portraits/$name" "$PORTRAIT_DIR/$name" || fail "portrait $name was not restored"
    done
    for name in 3xyz.qln abcd.qln; do
        cmp -s "$BACKUP_DIR/Lineage/$name" "$LINEAGE_DIR/$name" || fail "lineage $name was not restored"
    done
    expect_files "$HOME_DIR" "${CORE_FILES[@]}"
}

# Mount points at or under a folder, deepest first.
mounts_under() {
    [ -n "$1" ] || return 0
    findmnt -rn -o TARGET | awk -v top="$1" '$0 == top || index($0, top "/") == 1' | LC_ALL=C sort -r
}

# A run that was killed from outside could not unmount what it had mounted.
unmount_leftovers() {
    local target
    while IFS= read -r target; do
        umount -l "$target"
    done < <(mounts_under "$1")
}

# A small filesystem of its own over the empty folder dir: a tmpfs fills up exactly at its size.
mount_disk() {
    local dir=$1 size=$2
    [ "$(id -u)" = 0 ] || { echo "SKIP: mounting a filesystem needs root"; exit "$SKIPPED"; }
    mount -t tmpfs -o "size=$size" tmpfs "$dir" || fail "could not mount a tmpfs at $dir"
    MOUNTS+=("$dir")
}

# The ended program's files may close a moment after its pid is gone; a lazy unmount, as the last
# resort, still takes the mount away at once.
unmount_all() {
    local i try
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; --i)); do
        for ((try = 0; try < 20; ++try)); do
            umount "${MOUNTS[i]}" 2>/dev/null && break
            sleep 0.1
        done
        mountpoint -q "${MOUNTS[i]}" && umount -l "${MOUNTS[i]}"
    done
    MOUNTS=()
}

# Holds the files open with share mode 0 from another Windows process, as a running program would,
# until release_files.
hold_files() {
    local paths=() path said
    for path in "$@"; do
        paths+=("$(winpath "$path")")
    done
    coproc HOLDER { WINEDEBUG=-all wine "$DRIVER" hold "${paths[@]}" 2>&1; }
    read -r -t "$WAIT_SECONDS" said <&"${HOLDER[0]}"
    [ "$said" = "held $#" ] || fail "the driver could not hold $*: $said"
}

# Its input closed, the driver lets go of the files and ends.
release_files() {
    [ -n "${HOLDER_PID:-}" ] || return 0
    local pid=$HOLDER_PID input=${HOLDER[1]:-} deadline=$((SECONDS + WAIT_SECONDS))
    HOLDER_PID=
    [ -n "$input" ] && exec {input}>&-
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
        sleep "$POLL_SECONDS"
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# Files that no rename can replace or move, as Windows refuses a rename over a read-only file or
# one that a scanner holds: Wine lets the DELETE-open check pass and the rename fail with error 5.
make_immutable() {
    local path
    [ "$(id -u)" = 0 ] || { echo "SKIP: chattr +i needs root"; exit "$SKIPPED"; }
    for path in "$@"; do
        chattr +i "$path" 2>/dev/null || { echo "SKIP: chattr +i is not supported under $(dirname "$path")"; exit "$SKIPPED"; }
        IMMUTABLE+=("$path")
    done
}

make_mutable() {
    local path
    for path in "${IMMUTABLE[@]}"; do
        chattr -i "$path"
    done
    IMMUTABLE=()
}

# Ends the program at once, in the middle of whatever it does: nothing of its own runs after.
kill_program() {
    kill -9 "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
}

# A file system of its own over folder (tests/e2e/hold-rename) that holds the count-th rename made
# in it (of a file of that name, if given); the folder's files stay as they are underneath. While
# the rename is held no Wine process gets an answer: ask Wine nothing until release_rename.
hold_rename() {
    local folder=$1 count=$2 name=("${@:3}") deadline=$((SECONDS + WAIT_SECONDS))
    [ "$(id -u)" = 0 ] || { echo "SKIP: mounting a filesystem needs root"; exit "$SKIPPED"; }
    /usr/bin/python3 -c 'import fusepy' 2>/dev/null || fail "python3-fusepy is not installed"
    HELD_SAID="$CASE_DIR/rename-holder.txt" HELD_RELEASE="$CASE_DIR/rename-release" HELD_FOLDER=$folder
    rm -f "$HELD_RELEASE"
    : >"$HELD_SAID"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/hold-rename" "$folder" "$count" "$HELD_RELEASE" "${name[@]}" \
        >>"$HELD_SAID" 2>&1 </dev/null &
    HELD_PID=$!
    until grep -qx mounted "$HELD_SAID"; do
        ((SECONDS < deadline)) && kill -0 "$HELD_PID" 2>/dev/null ||
            fail "could not mount the rename holder over $folder: $(cat "$HELD_SAID")"
        sleep "$POLL_SECONDS"
    done
}

# A volume of its own over folder, served by script (a passthrough of tests/e2e) with the arguments
# that follow; what it says goes to the case's script.txt. Unmounted with the case's other mounts.
mount_served() {
    local script=$1 folder=$2 said="$CASE_DIR/$1.txt" pid deadline=$((SECONDS + WAIT_SECONDS))
    [ "$(id -u)" = 0 ] || { echo "SKIP: mounting a filesystem needs root"; exit "$SKIPPED"; }
    /usr/bin/python3 -c 'import fusepy' 2>/dev/null || fail "python3-fusepy is not installed"
    mkdir -p "$folder"
    : >"$said"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/$script" "${@:3}" >>"$said" 2>&1 </dev/null &
    pid=$!
    MOUNTS+=("$folder")
    until grep -qx mounted "$said"; do
        ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null ||
            fail "could not mount $script over $folder: $(cat "$said")"
        sleep "$POLL_SECONDS"
    done
}

# A volume over folder that keeps times as FAT does (tests/e2e/fat-times): each last write read
# rounded down to an even second.
mount_fat_times() {
    mount_served fat-times "$1" "$1"
}

# folder serves the disk folder, but reports more MiB free than it has (tests/e2e/more-room).
mount_more_room() {
    local disk=$1 folder=$2 more_mib=$3
    mount_served more-room "$folder" "$disk" "$folder" "$more_mib"
}

rename_held() {
    grep -qx held "$HELD_SAID"
}

# The holder fails the held rename with EIO; then the folder is unmounted, once a program killed
# inside the rename has closed its files there (a close waits for the rename).
release_rename() {
    [ -n "${HELD_PID:-}" ] || return 0
    local pid=$HELD_PID try
    HELD_PID=
    touch "$HELD_RELEASE"
    for ((try = 0; try < 50; ++try)); do
        umount "$HELD_FOLDER" 2>/dev/null && break
        sleep 0.1
    done
    mountpoint -q "$HELD_FOLDER" && umount -l "$HELD_FOLDER"
    wait "$pid" 2>/dev/null
}
