#!/usr/bin/env bash
# The per-user install as a hostile setting meets it: a full disk, a folder it may not write (as
# an unprivileged user), ~/.vst3 that is a file or a link, a HOME with blanks, an empty, unset
# or wrong HOME. A failure prints one line, exits non-zero and leaves the old install whole;
# a success installs both plug-ins and leaves nothing else behind.
#   install_user_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
script=$source/tools/install-user.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/nivolux-install-XXXXXX")
manifest=$build/install_manifest_plugins.txt
cleanup() {
    # A tmpfs mounted below the work folder lives in a mount namespace of its own, which ended
    # with its shell; what is left is ours.
    chmod -R u+rwX "$work" 2>/dev/null || true
    rm -rf "$work"
    [[ ! -e $manifest.mode ]] || chmod "$(cat "$manifest.mode")" "$manifest"
    rm -f "$manifest.mode"
}
trap cleanup EXIT
chmod 755 "$work"
failures=0
fail() { echo "FAILED ($case_name): $1"; failures=$((failures + 1)); }
skipped=()

# An old install of small marker files, as the snapshot lists them.
old_install() {
    mkdir -p "$1/.vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux" "$1/.vst"
    echo "old bundle" >"$1/.vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so"
    echo "old library" >"$1/.vst/Nivolux5nogpu.so"
}
# Every entry below the folder with its size and, for files, its contents' sum.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %s\n' | LC_ALL=C sort &&
        find . -type f -exec md5sum {} + | LC_ALL=C sort -k2)
}
# The tmpfs case runs these in a shell of its own.
declare -f old_install snapshot >"$work/functions.sh"
installed_tree='./.vst/Nivolux5nogpu.so
./.vst3/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so'

# Runs the script with `env` (KEY=VALUE words, or -u NAME) before it, as `as` (self, or a user
# id to drop to); sets status and err (its standard error).
run() {
    local as=$1
    shift
    local prefix=()
    if [[ $as != self ]]; then
        prefix=(setpriv --reuid="$as" --regid="$as" --clear-groups --)
    fi
    status=0
    err=$("${prefix[@]}" env "$@" "$script" "$build" 2>&1 >/dev/null) || status=$?
}

# A failure: one line holding `expected`, a non-zero code, and the old install as it was.
expect_failure() {
    local home=$1 expected=$2 before=$3
    [[ $status -ne 0 ]] || fail "exit code 0"
    [[ $(printf '%s\n' "$err" | wc -l) -eq 1 && $err == *"$expected"* ]] ||
        fail "expected one line with '$expected', got: $err"
    if [[ -n $before ]]; then
        [[ $(snapshot "$home") == "$before" ]] || fail "the old install changed or kept leftovers"
    fi
}

# --- a full disk: a small tmpfs in a mount namespace of its own (root only) -------------
case_name="full tmpfs"
home=$work/tmpfs-home
mkdir -p "$home"
if unshare -m true 2>/dev/null; then
    # 1 MB holds the old markers, not a copy of the new bundle.
    result=$(unshare -m bash -c '
        set -e
        mount -t tmpfs -o size=1m tmpfs "$1"
        . "$2"
        old_install "$1"
        before=$(snapshot "$1")
        status=0
        err=$(HOME=$1 "$3" "$4" 2>&1 >/dev/null) || status=$?
        after=$(snapshot "$1")
        printf "%s\n%s\n" "$status" "$err"
        [[ $before == "$after" ]] && echo same || echo changed
    ' _ "$home" "$work/functions.sh" "$script" "$build") || true
    mapfile -t lines <<<"$result"
    status=${lines[0]:-0}
    err=${lines[1]:-}
    expect_failure "$home" "No space left on device" ""
    [[ ${lines[2]:-} == same ]] || fail "the old install changed or kept leftovers: $result"
else
    skipped+=("full tmpfs (no mount namespace)")
fi

# --- a file size limit, which every user can set ------------------------------------------
case_name="ulimit -f"
home=$work/limited-home
old_install "$home"
before=$(snapshot "$home")
status=0
# Ignored SIGXFSZ, so the copy fails with its error instead of being killed.
err=$(trap '' XFSZ; ulimit -f 1024; HOME=$home "$script" "$build" 2>&1 >/dev/null) || status=$?
expect_failure "$home" "File too large" "$before"

# --- a read-only ~/.vst3, as an unprivileged user --------------------------------------------
case_name="read-only ~/.vst3"
home=$work/readonly-home
old_install "$home"
chmod 555 "$home/.vst3"
user=self
if [[ $(id -u) -eq 0 ]]; then
    user=65534
    chown -R "$user:$user" "$home"
    # cmake --install records what it installed in the build folder.
    [[ -e $manifest ]] || touch "$manifest"
    stat -c %a "$manifest" >"$manifest.mode"
    chmod a+w "$manifest"
fi
# A folder of temporary files of the user's own.
mkdir -p "$work/tmp-$user"
[[ $user == self ]] || chown "$user:$user" "$work/tmp-$user"
before=$(snapshot "$home")
run "$user" HOME="$home" TMPDIR="$work/tmp-$user"
expect_failure "$home" "cannot write into '$home/.vst3': Permission denied" "$before"

# --- ~/.vst3 that is a file -------------------------------------------------------------------
case_name="~/.vst3 a file"
home=$work/file-home
mkdir -p "$home/.vst"
echo "not a folder" >"$home/.vst3"
echo "old library" >"$home/.vst/Nivolux5nogpu.so"
before=$(snapshot "$home")
run self HOME="$home"
expect_failure "$home" "'$home/.vst3' is not a folder" "$before"

# --- HOME empty, unset, not a folder ------------------------------------------------------
for c in "empty|HOME=|HOME is empty or unset" "unset|-u HOME|HOME is empty or unset" \
         "a file|HOME=$work/functions.sh|is not a folder"; do
    IFS='|' read -r case_name env_word expected <<<"$c"
    case_name="HOME $case_name"
    run self $env_word
    expect_failure "" "$expected" ""
done

# --- successes: twice over an old install, a HOME with blanks, ~/.vst3 a link ----------------
case_name="blanks and twice"
home="$work/a home with  blanks"
old_install "$home"
for _ in 1 2; do
    run self HOME="$home"
    [[ $status -eq 0 && -z $err ]] || fail "status $status: $err"
done
tree=$(cd "$home" && find . -mindepth 1 -not -type d | LC_ALL=C sort)
[[ $tree == "$installed_tree" ]] || fail "the tree: $tree"
cmp -s "$home/.vst/Nivolux5nogpu.so" "$build/Nivolux5nogpu.so" || fail "not the built library"

case_name="~/.vst3 a link"
home=$work/link-home
mkdir -p "$home" "$work/elsewhere"
ln -s "$work/elsewhere" "$home/.vst3"
run self HOME="$home"
[[ $status -eq 0 && -z $err ]] || fail "status $status: $err"
[[ -L $home/.vst3 ]] || fail "the link was replaced"
[[ -f $work/elsewhere/Nivolux5nogpu.vst3/Contents/x86_64-linux/Nivolux5nogpu.so ]] ||
    fail "the bundle is not in the link's target"
[[ -z $(find "$work/elsewhere" "$home/.vst" -mindepth 1 -name '.*' -print) ]] || fail "leftovers"

if ((failures > 0)); then
    exit 1
fi
if ((${#skipped[@]} > 0)); then
    echo "install-user test passed; not run: ${skipped[*]}"
else
    echo "install-user test passed"
fi
