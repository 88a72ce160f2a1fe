#!/usr/bin/env bash
# The AVX2 solver on an emulated processor without AVX2 refuses in one line; with AVX2 it runs.
set -u
program=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT

out=$(qemu-x86_64 -cpu Westmere "$program" -r 0 2>"$err")
status=$?
[ "$status" -ne 0 ] || { echo "expected a non-zero exit without AVX2"; exit 1; }
[ -z "$out" ] || { echo "expected nothing on standard output, got: $out"; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "expected one line on standard error:"; cat "$err"; exit 1; }
grep -q "has no AVX2" "$err" || { echo "unexpected message:"; cat "$err"; exit 1; }

qemu-x86_64 -cpu max "$program" -r 0 >/dev/null || { echo "expected a run with AVX2"; exit 1; }
echo "ok"
