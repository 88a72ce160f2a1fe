# Checks shared by the launchers' end-to-end scripts, sourced by them. Before use set $root (a
# temporary directory), $line_end (printf text of the programs' line end) and, for programs
# that need one, the command before them in the array $launch.
failures=0
out=$root/out
err=$root/err
input=/dev/null
launch=()

# run NAME PROGRAM [ARG...]: stdin from $input; stdout, stderr and exit code kept for the checks.
run() {
  name=$1
  shift
  timeout 60 "${launch[@]}" "$@" < "$input" > "$out" 2> "$err"
  code=$?
}
fail() {
  echo "FAIL [$name] $1"
  echo "--- stdout:"; cat -A "$out" | head -30; echo "--- stderr:"; cat -A "$err" | head -30
  failures=$((failures + 1))
}
expect_code() { [ "$code" = "$1" ] || fail "exit code $code, expected $1"; }
# expect_lines out|err LINE...: the stream holds exactly these lines, each with its line end.
expect_lines() {
  local file=$out
  [ "$1" = err ] && file=$err
  shift
  if [ $# = 0 ]; then
    cmp -s "$file" /dev/null || fail "$(basename "$file") not empty"
  else
    cmp -s "$file" <(printf "%s$line_end" "$@") || fail "$(basename "$file") differs from: $*"
  fi
}
expect_line() { lines | grep -qxF -- "$1" || fail "no stdout line: $1"; }
# Standard output without carriage returns.
lines() { tr -d '\r' < "$out"; }
finish() {
  [ $failures = 0 ] && echo "all passed"
  exit $((failures > 0))
}
