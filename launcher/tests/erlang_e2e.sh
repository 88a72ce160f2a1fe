#!/usr/bin/env bash
# The Linux launchers end to end on a real Erlang runtime: a local application-data directory
# whose runtime directory holds erl.exe and escript.exe (wrappers of the installed erl and
# escript), and a package home with a tiny vesk that prints what it was given.
# Usage: erlang_e2e.sh DIRECTORY_OF_VESK_VESKH_VESKV
set -u
bin=$1
erl=$(command -v erl) || { echo "erl not found (Debian: erlang-base)"; exit 77; }
escript=$(command -v escript) || { echo "escript not found (Debian: erlang-base)"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
local_data=$root/local
home=$root/pkg
install=$home/lib/morv/vesk/1.0
runtime=$local_data/erts/27.3.4/bin
mkdir -p "$runtime" "$home/etc" "$install/ebin" "$install/src"
printf '#!/bin/sh\nexec %s "$@"\n' "$erl" > "$runtime/erl.exe"
printf '#!/bin/sh\nexec %s "$@"\n' "$escript" > "$runtime/escript.exe"
chmod +x "$runtime/erl.exe" "$runtime/escript.exe"
printf '1.0\r\n' > "$home/etc/version.txt"

cat > "$install/src/vesk.erl" <<'EOF'
-module(vesk).
-export([do/0]).

do() ->
    Args = init:get_plain_arguments(),
    [io:format("arg:<~ts>~n", [A]) || A <- Args],
    [io:format("~s=~ts~n", [V, os:getenv(V, "unset")]) || V <- ["PLENN_DIR", "VESK_VERSION", "VESK_DIR"]],
    lists:foreach(fun act/1, Args),
    erlang:halt(0).

act("echo") -> echo();
act("err") -> io:format(standard_error, "to stderr~n", []);
act("exit=" ++ Code) -> erlang:halt(list_to_integer(Code));
act(_) -> ok.

echo() ->
    case io:get_line("") of
        eof -> ok;
        Line -> io:format("in:~ts", [Line]), echo()
    end.
EOF
cat > "$install/make_vesk" <<'EOF'
#!/usr/bin/env escript
main(_) ->
    {ok, Cwd} = file:get_cwd(),
    io:format("building in ~s with VESK_DIR=~s~n", [Cwd, os:getenv("VESK_DIR")]),
    case os:getenv("VESK_TEST_BUILD_FAILS") of
        false -> ok;
        Code -> io:format(standard_error, "build broken~n", []), halt(list_to_integer(Code))
    end,
    {ok, vesk} = compile:file("src/vesk", [{outdir, "ebin"}]).
EOF

line_end='\n'
source "$(dirname "$0")/checks.sh"

export LOCALAPPDATA=$local_data PLENN_DIR=$home
vars=("PLENN_DIR=$home" "VESK_VERSION=1.0" "VESK_DIR=$install")

run "first run builds vesk" "$bin/vesk" a "b c" exit=5
expect_code 5
expect_lines out "Rebuilding VESK. Just a moment..." "building in $install with VESK_DIR=$install" \
  "vesk build complete." "arg:<a>" "arg:<b>" "arg:<c>" "arg:<exit=5>" "${vars[@]}"
expect_lines err
[ -f "$install/ebin/vesk.beam" ] || fail "no vesk.beam after the build"

run "second run" "$bin/vesk"
expect_code 0
expect_lines out "${vars[@]}"

printf 'one\ntwo\r\nthree' > "$root/input"
input=$root/input
run "input relayed line by line" "$bin/vesk" echo
input=/dev/null
expect_code 0
expect_lines out "arg:<echo>" "${vars[@]}" in:one in:two in:three

run "error lines on standard error" "$bin/vesk" err
expect_code 0
expect_lines err "to stderr"

run "veskv prints both streams on standard output" "$bin/veskv" err exit=3
expect_code 3
expect_lines err
[ "$(lines | grep -c -x 'to stderr')" = 1 ] || fail "error line not on standard output"
[ "$(lines | grep -c -x '')" = 2 ] || fail "not two empty lines"
[ "$(lines | tail -n 1)" = "" ] || fail "last line not empty"

rm "$install/ebin/vesk.beam"
VESK_TEST_BUILD_FAILS=7 run "failed build" "$bin/vesk"
expect_code 7
expect_lines out "Rebuilding VESK. Just a moment..." "building in $install with VESK_DIR=$install" \
  "ERROR: vesk could not be built. Terminating."
expect_lines err "build broken"

for launcher in vesk veskv; do
  missing_code=1
  [ "$launcher" = veskv ] && missing_code=2
  LOCALAPPDATA=$root/nowhere run "$launcher without the runtime" "$bin/$launcher"
  expect_code $missing_code
  expect_lines out "ERROR: Missing \"$root/nowhere/erts/27.3.4/bin/erl.exe\". Terminating."
  PLENN_DIR=$root/nowhere run "$launcher without the package" "$bin/$launcher"
  expect_code $missing_code
  expect_lines out "ERROR: Missing \"$root/nowhere/etc/version.txt\". Terminating."
done

run "veskh without its package home" "$bin/veskh"
expect_code 1
expect_lines out "ERROR: Missing \"$local_data/plenn/etc/version.txt\". Terminating."

# veskh takes the package home from LOCALAPPDATA alone, rebuilds there and starts the shell.
ln -s "$home" "$local_data/plenn"
run "veskh" "$bin/veskh" x exit=4
expect_code 4
expect_line "Rebuilding VESK. Just a moment..."
expect_line "vesk build complete."
expect_line "arg:<x>"
expect_line "PLENN_DIR=$local_data/plenn"
expect_line "VESK_DIR=$local_data/plenn/lib/morv/vesk/1.0"

finish
