#!/usr/bin/env bash
# The VST3 SDK's validator runs its extensive suite on the bundle: every test must pass, and the
# bypass switch must be found.
#   vst3_validator_test.sh VALIDATOR BUNDLE WORKDIR
# Exits 77 (skipped) when the validator is not there (it lives beside the project, not in it).
set -euo pipefail
validator=$1
bundle=$2
work=$3
if [[ ! -x $validator ]]; then
    echo "no validator at $validator: skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/home"

status=0
log=$(HOME=$work/home XDG_DATA_HOME=$work/home/share timeout 300 "$validator" -e "$bundle" 2>&1) ||
    status=$?
fail() {
    echo "$log"
    echo "FAILED: $1"
    exit 1
}
result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' <<<"$log" | tail -n 1) ||
    fail "no result line"
echo "$result"
[[ $status -eq 0 ]] || fail "validator exited with $status"
[[ $result == *", 0 tests failed" ]] || fail "failed tests"
if grep -q "No bypass parameter found" <<<"$log"; then fail "no bypass parameter"; fi
