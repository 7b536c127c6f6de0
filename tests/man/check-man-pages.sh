#!/usr/bin/env bash
# check-man-pages.sh MAN_DIR SOURCE_DIR QUILLONCTL USERSVC
# Renders every page as man does at 80 columns with groff's warnings on (any warning fails),
# and checks that each page names what its program's parser accepts: quillonctl's commands and
# options from its own --help, the user service's options from its usage text, Tarnwick's
# switches and QUILLON_ variables from the sources.
set -uo pipefail
man_dir=$1 source_dir=$2 quillonctl=$3 usersvc=$4
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# The page's words as a reader sees them: roff's escapes for dashes and fonts taken out.
page_text() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/-/g' -e 's/\\&//g' "$1"
}

# expect PAGE WHAT WORD...: every WORD appears in PAGE as a word of its own (case aside).
expect() {
    local page=$1 what=$2 token word
    local -A words=()
    shift 2
    while read -r token; do words[$token]=1; done < <(page_text "$man_dir/$page" |
        grep -oE -- '[A-Za-z0-9_-]+' | tr '[:upper:]' '[:lower:]' | sort -u)
    for word in "$@"; do
        [ -n "${words[${word,,}]:-}" ] || fail "$page does not mention the $what $word"
    done
}

pages=(tarnwick.8 pellory.1 quillonctl.1 quillon-usersvc.8)
for page in "${pages[@]}"; do
    if [ ! -f "$man_dir/$page" ]; then
        fail "$page was not built"
        continue
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_dir/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done

# quillonctl: its options, its commands (the indented first words of the command list) and
# each command's own options.
help=$("$quillonctl" --help) || fail "quillonctl --help failed"
mapfile -t options < <(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u)
mapfile -t commands < <(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -E '^  [a-z]' | awk '{print $1}')
[ ${#commands[@]} -gt 0 ] || fail "no commands found in quillonctl --help"
expect quillonctl.1 option "${options[@]}"
expect quillonctl.1 command "${commands[@]}"
for command in "${commands[@]}"; do
    mapfile -t options < <("$quillonctl" "$command" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
    expect quillonctl.1 "option of $command" "${options[@]}"
done

# The user service prints its usage for an option it does not know.
usage=$("$usersvc" --no-such-option 2>&1)
mapfile -t options < <(grep -oE -- '--[a-z][a-z-]+' <<<"$usage" | grep -vx -- '--no-such-option' | sort -u)
[ ${#options[@]} -gt 10 ] || fail "no options found in the usage of quillon-usersvc"
expect quillon-usersvc.8 option "${options[@]}"
expect quillon-usersvc.8 command add-account approve-domain revoke-domain

# Tarnwick's switches are the upper-case names it matches; its variables those it reads.
mapfile -t switches < <(grep -ohE '"[A-Z]{4,}"' "$source_dir/host/app/TTarnwickApp.cpp" |
    tr -d '"' | sort -u | sed 's/^/-/')
[ ${#switches[@]} -ge 6 ] || fail "Tarnwick's switches not found in its source"
expect tarnwick.8 switch "${switches[@]}"
mapfile -t variables < <(grep -rhoE '(qEnvironmentVariable[A-Za-z]*|qgetenv|EnvOr)\("QUILLON_[A-Z_]+"' \
    "$source_dir/common" "$source_dir/host" | grep -oE 'QUILLON_[A-Z_]+' | sort -u)
[ ${#variables[@]} -gt 0 ] || fail "no QUILLON_ variables found in the sources"
expect tarnwick.8 variable "${variables[@]}"

exit $failed
