#!/usr/bin/env bash
# Checks that no file of the plug-in includes a file of a folder drawn above its own. The rule
# is the layer drawing in README.md's "Layout" section, read from there, so the drawing and the
# check cannot drift apart:
#
#     bash scripts/check-layers.sh [SOURCE-ROOT]
#     bash scripts/check-layers.sh --self-test [WORK-FOLDER]
#
# In the drawing each line with folders (ending in "/") is one layer, the top line the highest.
# A file belongs to the longest drawn folder its path starts with (engine/dsp/ before engine/;
# a folder not drawn, such as editor/widgets/, belongs to the one that holds it). It may include
# files of its own layer and of the layers drawn below it; folders drawn side by side on one line
# do not include each other, except where the line says "(A/ reads B/)". An include is resolved
# as the compiler does: next to the including file first, then from the source root; includes
# that resolve to no drawn folder (the library, generated headers) are not ours to check.
#
# The self-test runs the check on a copy of the tree: it must pass there, and fail on each
# include planted into the copy that breaks the drawing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The drawing as "LEVEL FOLDER" lines (level 0 at the top) and "reads A B" lines.
read_drawing() {
    awk '
        /^## / { in_layout = ($0 == "## Layout"); if (!in_layout && drawn) exit; next }
        !in_layout { next }
        /^    / {
            started = 1
            line = substr($0, 5)
            if (line ~ /^ *\|/) next
            n = split(line, word, /[ \t]+/)
            folders = 0
            for (i = 1; i <= n && word[i] ~ /^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*\/$/; ++i) {
                print level + 0, word[i]
                ++folders
            }
            if (folders > 0) {
                rest = line
                while (match(rest, /\([A-Za-z0-9_.\/-]+\/ reads [A-Za-z0-9_.\/-]+\/\)/)) {
                    pair = substr(rest, RSTART + 1, RLENGTH - 2)
                    split(pair, p, / reads /)
                    print "reads", p[1], p[2]
                    rest = substr(rest, RSTART + RLENGTH)
                }
                ++level
                drawn = 1
            }
            next
        }
        started && /[^ ]/ { exit }
    ' "$1"
}

# Sets `normalised` to the relative path $1 with "." and ".." collapsed, empty when it leaves
# the root. (Results go through variables, not output: a subshell per include is slow.)
normalise() {
    local IFS=/ part
    local -a out=()
    normalised=""
    set -f
    for part in $1; do
        case "$part" in
            "" | .) ;;
            ..) if [ ${#out[@]} -eq 0 ]; then set +f; return; fi; unset 'out[${#out[@]}-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    set +f
    normalised="${out[*]}"
}

check() {
    local root="$1"
    local readme="$root/README.md"
    [ -f "$readme" ] || { echo "check-layers: no README.md in $root" >&2; return 2; }

    local -A level=() reads=()
    local -a folders=()
    local a b c
    while read -r a b c; do
        if [ "$a" = reads ]; then
            reads["$b $c"]=1
        else
            level["$b"]=$a
            folders+=("$b")
        fi
    done < <(read_drawing "$readme")

    if [ ${#folders[@]} -lt 2 ]; then
        echo "check-layers: found no layer drawing in the Layout section of $readme" >&2
        return 2
    fi

    # The drawn folders, longest first, so that a file takes the innermost one.
    local -a longest_first
    mapfile -t longest_first < <(printf '%s\n' "${folders[@]}" | awk '{ print length($0), $0 }' | sort -rn | cut -d' ' -f2-)

    # Sets `layer` to the drawn folder that holds the path $1, empty when none does.
    layer_of() {
        local f
        layer=""
        for f in "${longest_first[@]}"; do
            if [[ "$1" == "$f"* ]]; then
                layer="$f"
                return
            fi
        done
    }

    local -a files=()
    local f
    for f in "${folders[@]}"; do
        [ -d "$root/$f" ] || { echo "check-layers: the drawn folder $f is not in $root" >&2; return 2; }
    done
    mapfile -t files < <(cd "$root" && find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort -u)

    local includes=0 violations=0 line file number text name from to target normalised layer
    while IFS= read -r line; do
        file="${line%%:*}"; line="${line#*:}"
        number="${line%%:*}"; text="${line#*:}"
        [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
        name="${BASH_REMATCH[2]}"
        target=""
        if [ "${BASH_REMATCH[1]}" = '"' ]; then
            normalise "${file%/*}/$name"
            if [ -n "$normalised" ] && [ -f "$root/$normalised" ]; then
                target="$normalised"
            fi
        fi
        if [ -z "$target" ]; then
            normalise "$name"
            target="$normalised"
        fi
        [ -n "$target" ] || continue
        layer_of "$target"
        to="$layer"
        [ -n "$to" ] || continue
        layer_of "$file"
        from="$layer"
        includes=$((includes + 1))
        if [ "$to" = "$from" ] || [ "${level[$to]}" -gt "${level[$from]}" ] || [ -n "${reads["$from $to"]:-}" ]; then
            continue
        fi
        if [ "${level[$to]}" -eq "${level[$from]}" ]; then
            echo "check-layers: $file:$number includes $target: $from may not include $to, drawn beside it" >&2
        else
            echo "check-layers: $file:$number includes $target: $to is drawn above $from" >&2
        fi
        violations=$((violations + 1))
    done < <(cd "$root" && grep -nE '^[[:space:]]*#[[:space:]]*include' "${files[@]}" /dev/null || true)

    # The drawing in one line: "plugin/ > editor/ > ... > settings/, news/ > engine/dsp/".
    local drawing="" previous=""
    for f in "${folders[@]}"; do
        if [ -z "$drawing" ]; then
            drawing="$f"
        elif [ "${level[$f]}" = "$previous" ]; then
            drawing+=", $f"
        else
            drawing+=" > $f"
        fi
        previous="${level[$f]}"
    done
    for f in "${!reads[@]}"; do
        drawing+="; ${f% *} reads ${f#* }"
    done

    if [ "$violations" -gt 0 ]; then
        echo "check-layers: FAILED: $violations of $includes includes between the drawn folders go above or beside their own folder (README.md: $drawing)"
        return 1
    fi
    echo "check-layers: ${#files[@]} files, $includes includes between the drawn folders, each to its own folder or one drawn below it (README.md: $drawing)"
}

self_test() {
    local work="${1:-}"
    if [ -z "$work" ]; then
        work="$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")"
        # shellcheck disable=SC2064 # the folder's name is fixed now
        trap "rm -rf '$work'" EXIT
    fi
    local root
    root="$(cd "$here/.." && pwd)"
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp "$root/README.md" "$work/tree/"
    local f
    while read -r _ f; do
        mkdir -p "$work/tree/$(dirname "$f")"
        cp -r "$root/$f" "$work/tree/$(dirname "$f")/"
    done < <(read_drawing "$root/README.md" | grep -v '^reads ')

    # expectation | file that gets the planted include | the include line
    local cases=(
        "fails|engine/dsp/Pi.h|#include \"editor/PanelLayout.h\""
        "fails|engine/dsp/ModulationEffect.cpp|#include \"engine/PluginProcessor.h\""
        "fails|engine/dsp/OnePoleSmoother.h|#include \"../../plugin/PluginInstance.h\""
        "fails|engine/Parameters.h|#  include <editor/PanelLayout.h>"
        "fails|settings/PluginSettings.h|#include \"news/Newsfeed.h\""
        "fails|editor/widgets/FilmStrip.h|#include \"plugin/PluginInstance.h\""
        "passes|news/Newsfeed.h|#include \"settings/PluginSettings.h\""
        "passes|editor/widgets/FilmStrip.h|#include \"../PanelLayout.h\""
        "passes|plugin/PluginInstance.h|#include \"engine/dsp/Pi.h\""
    )

    local out status expected file include failures=0
    out="$(check "$work/tree" 2>&1)" && status=0 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "check-layers self-test: the copy of the tree does not pass as it is:" >&2
        echo "$out" >&2
        return 1
    fi

    local c
    for c in "${cases[@]}"; do
        IFS='|' read -r expected file include <<< "$c"
        cp "$work/tree/$file" "$work/saved"
        printf '%s\n' "$include" >> "$work/tree/$file"
        out="$(check "$work/tree" 2>&1)" && status=0 || status=$?
        mv "$work/saved" "$work/tree/$file"
        if [ "$expected" = fails ] && { [ "$status" -ne 1 ] || ! grep -q "^check-layers: $file:[0-9]* includes " <<< "$out"; }; then
            echo "check-layers self-test: not caught: $include in $file" >&2
            echo "$out" >&2
            failures=$((failures + 1))
        elif [ "$expected" = passes ] && [ "$status" -ne 0 ]; then
            echo "check-layers self-test: refused although allowed: $include in $file" >&2
            echo "$out" >&2
            failures=$((failures + 1))
        fi
    done

    if [ "$failures" -gt 0 ]; then
        echo "check-layers self-test: FAILED: $failures of ${#cases[@]} planted includes judged wrongly"
        return 1
    fi
    echo "check-layers self-test: a copy of the tree passes, and each of ${#cases[@]} includes planted into it is refused or allowed as the drawing says"
}

case "${1:-}" in
    --self-test) self_test "${2:-}" ;;
    -h | --help) sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' ;;
    *) check "$(cd "${1:-$here/..}" && pwd)" ;;
esac
