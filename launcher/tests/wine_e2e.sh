#!/usr/bin/env bash
# The Windows launchers end to end under Wine. A stand-in program takes the place of erl.exe and
# escript.exe in the prefix's local application-data directory and does what its arguments (or,
# for the rebuild, STAND_IN_BUILD) tell it.
# Usage: wine_e2e.sh setup PREFIX STAND_IN_EXE
#        wine_e2e.sh cleanup PREFIX
#        wine_e2e.sh GROUP PREFIX WIN_BIN     (GROUP: printers, relay, rebuild, missing)
set -u
mode=$1
export WINEPREFIX=$2 WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2> /dev/null) ||
  { echo "wine not found (Debian: wine64)"; exit 77; }
[ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver || wineserver=$(command -v wineserver)

local_data() {
  for dir in "$WINEPREFIX"/drive_c/users/*/AppData/Local; do
    case $dir in */Public/*) ;; *) echo "$dir"; return ;; esac
  done
}

case $mode in
  setup)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i > /dev/null 2>&1
    # Kept running between the tests, so that each start is quick; it ends by itself 30 s after
    # its last program, should the cleanup never come.
    "$wineserver" -p30
    runtime=$(local_data)/erts/27.3.4/bin
    mkdir -p "$runtime"
    cp "$3" "$runtime/erl.exe"
    cp "$3" "$runtime/escript.exe"
    exit 0
    ;;
  cleanup)
    "$wineserver" -k 2> /dev/null
    rm -rf "$WINEPREFIX"
    exit 0
    ;;
esac

win_bin=$3
[ -f "$(local_data)/erts/27.3.4/bin/erl.exe" ] || { echo "prefix not set up"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# A package home with version 1.0 and a built vesk.
home=$root/pkg
install=$home/lib/morv/vesk/1.0
mkdir -p "$home/etc" "$install/ebin"
printf '1.0\r\n' > "$home/etc/version.txt"
touch "$install/ebin/vesk.beam"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
export PLENN_DIR=$(windows_path "$home")
win_install=$(windows_path "$install")
user=$(basename "$(dirname "$(dirname "$(local_data)")")")
win_local="C:\\users\\$user\\AppData\\Local"

line_end='\r\n'
source "$(dirname "$0")/checks.sh"
launch=("$wine")

case $mode in
  printers)
    run "vesk: each stream to its own" "$win_bin/vesk.exe" out:o1 err:e1 out:o2 raw:tail
    expect_code 0
    expect_lines out o1 o2 tail
    expect_lines err e1

    run "veskh: an empty line" "$win_bin/veskh.exe" out:o1 err:e1 out: out:o2
    expect_code 1  # the package home under LOCALAPPDATA is not there yet
    expect_lines out "ERROR: Missing \"$win_local\\plenn\\etc\\version.txt\". Terminating."
    ln -s "$home" "$(local_data)/plenn"
    run "veskh: an empty line" "$win_bin/veskh.exe" out:o1 err:e1 out: out:o2
    expect_code 0
    expect_lines out o1 "" o2
    expect_lines err e1
    run "veskh: no -noshell, package home under LOCALAPPDATA" "$win_bin/veskh.exe" args env:PLENN_DIR
    expect_lines out "arg[1]=<-pa>" "arg[2]=<$win_local\\plenn\\lib\\morv\\vesk\\1.0\\ebin>" \
      "arg[3]=<-run>" "arg[4]=<vesk>" "arg[5]=<do>" "arg[6]=<-extra>" "arg[7]=<args>" \
      "arg[8]=<env:PLENN_DIR>" "PLENN_DIR=$win_local\\plenn"
    rm "$(local_data)/plenn"

    # Both streams on standard output, each followed by an empty line at its end.
    run "veskv: both streams on standard output" "$win_bin/veskv.exe" out:o1 err:e1 sleep:200 out:o2 raw:tail
    expect_code 0
    expect_lines err
    # The two streams are read independently, so only each stream's own order is fixed.
    [ "$(lines | grep -v '^$' | grep -v '^e' | tr '\n' ' ')" = "o1 o2 tail " ] || fail "not the child's output lines"
    [ "$(lines | grep -c '^e1$')" = 1 ] || fail "not the child's error line"
    [ "$(lines | grep -c '^$')" = 2 ] || fail "not two empty lines"
    [ "$(lines | tail -n 1)" = "" ] || fail "no empty line at the end"

    run "veskv: no line at all" "$win_bin/veskv.exe"
    expect_lines out "" ""

    run "vesk: run arguments" "$win_bin/vesk.exe" args "a b" '"q"' ''
    expect_code 0
    expect_lines out "arg[1]=<-noshell>" "arg[2]=<-pa>" "arg[3]=<$win_install\\ebin>" "arg[4]=<-run>" \
      "arg[5]=<vesk>" "arg[6]=<do>" "arg[7]=<-extra>" "arg[8]=<args>" "arg[9]=<a>" "arg[10]=<b>" \
      "arg[11]=<q>"
    ;;

  relay)
    printf 'one\ntwo\r\nthree' > "$root/input"
    input=$root/input
    run "vesk: input relayed, each line ended with CR LF" "$win_bin/vesk.exe" echo out:done
    expect_code 0
    expect_lines out 'in:one\r\n' 'in:two\r\n' 'in:three\r\n' done

    run "vesk: child ends before its input" "$win_bin/vesk.exe" closein out:bye exit:6
    expect_code 6
    expect_lines out bye

    run "veskv: the child reads the launcher's own input" "$win_bin/veskv.exe" echo
    expect_code 0
    expect_lines out 'in:one\n' 'in:two\r\n' 'in:three' "" ""
    input=/dev/null

    for c in 3 255 -2; do
      run "vesk: exit code $c" "$win_bin/vesk.exe" "exit:$c"
      expect_code $((c & 255))
    done
    ;;

  rebuild)
    rm "$install/ebin/vesk.beam"
    STAND_IN_BUILD="out:building cwd env:VESK_DIR env:VESK_VERSION touch:ebin\\vesk.beam" \
      run "vesk: rebuild, then run" "$win_bin/vesk.exe" out:ran exit:2
    expect_code 2
    expect_lines out "Rebuilding VESK. Just a moment..." building "cwd=$win_install" "VESK_DIR=$win_install" \
      "VESK_VERSION=1.0" "vesk build complete." ran
    [ -f "$install/ebin/vesk.beam" ] || fail "the build made no vesk.beam"

    rm "$install/ebin/vesk.beam"
    STAND_IN_BUILD="err:broken exit:5" run "vesk: failed build" "$win_bin/vesk.exe" out:ran
    expect_code 5
    expect_lines out "Rebuilding VESK. Just a moment..." "ERROR: vesk could not be built. Terminating."
    expect_lines err broken

    STAND_IN_BUILD="out:b exit:4" run "veskv: failed build" "$win_bin/veskv.exe"
    expect_code 4
    [ "$(lines | head -n 1)" = "Rebuilding VESK. Just a moment..." ] || fail "no rebuild message"
    [ "$(lines | sed '1d;$d' | sort | tr '\n' ' ')" = "  b " ] || fail "not the build's lines"
    [ "$(lines | tail -n 1)" = "ERROR: vesk could not be built. Terminating." ] || fail "no build error"
    ;;

  missing)
    for state in empty mark-only absent; do
      message="No version in"
      case $state in
        empty) printf '' > "$home/etc/version.txt" ;;
        mark-only) printf '\xef\xbb\xbf' > "$home/etc/version.txt" ;;
        absent) rm "$home/etc/version.txt"; message="Missing" ;;
      esac
      for launcher in vesk:1 veskv:2; do
        run "${launcher%:*}: version file $state" "$win_bin/${launcher%:*}.exe"
        expect_code ${launcher#*:}
        expect_lines out "ERROR: $message \"$PLENN_DIR\\etc\\version.txt\". Terminating."
      done
    done
    ;;
esac

finish
