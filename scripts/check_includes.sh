#!/usr/bin/env bash
# The include arrows between the folders of src/ point down: vok/ (the entry and the command
# table) may include everything; a command group (help/, input/, text/, system/) only its
# own folder, core/ and platform/; core/ only core/ and platform/; kiv/ only kiv/ and
# platform/; platform/ only platform/. Prints each include that points elsewhere and fails
# when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"
allowed() {  # folder, included path
    local from=$1 target=${2%%/*}
    [ "$target" = "$from" ] && return 0
    case $from in
        vok) return 0 ;;
        help | input | text | system) [ "$target" = core ] || [ "$target" = platform ] ;;
        core | kiv) [ "$target" = platform ] ;;
        *) return 1 ;;
    esac
}
status=0
while IFS=: read -r file _ line; do
    to=$(sed -n 's/^#include "\([^"]*\)".*/\1/p' <<<"$line")
    from=${file%%/*}
    if [ -n "$to" ] && ! allowed "$from" "$to"; then
        echo "src/$file includes $to"
        status=1
    fi
done < <(grep -rn '^#include "' --include='*.h' --include='*.cpp' .  | sed 's|^\./||')
exit $status
