#!/bin/bash
# Installs the build into a scratch folder, with `cmake --install` or from the .deb that cpack
# makes, and runs the installed editor from there with a bare environment: it must find its
# platform library and plug-ins through run paths relative to itself, never in the build folder.
#   install_test.sh install|package BUILD_DIR CMAKE CPACK
set -euo pipefail

mode=$1
build=$(cd "$2" && pwd)
cmake=$3
cpack=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/maridex-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the installed editor as a user on another machine would: no variables of ours.
installed() {
    env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$root/bin/maridex" "$@"
}

check_tree() {
    root=$1
    for file in bin/maridex lib/orvik-maridex/libmaridex_platform.so \
        lib/orvik-maridex/plugins/OrvikMaridexFilter.8bf lib/orvik-maridex/plugins/OrvikMaridexAutomate.8li \
        share/man/man1/maridex.1 share/bash-completion/completions/maridex share/zsh/vendor-completions/_maridex \
        share/doc/orvik-maridex/README.md share/orvik-maridex/profiles/zoom-lens.mrd; do
        [ -f "$root/$file" ] || fail "$file was not installed"
    done
    for binary in "$root/bin/maridex" "$root"/lib/orvik-maridex/*.so "$root"/lib/orvik-maridex/plugins/*; do
        runpath=$(readelf -d "$binary" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p')
        case "$runpath" in *"$build"*) fail "$binary keeps the build folder in its run path: $runpath" ;; esac
        IFS=: read -ra entries <<<"$runpath"
        for entry in "${entries[@]}"; do
            case "$entry" in '$ORIGIN'*) ;; *) fail "$binary has a run path not relative to itself: $runpath" ;; esac
        done
    done

    version=$(installed --version -v)
    grep -qx "maridex [0-9]*\.[0-9]*\.[0-9]*" <<<"$(head -1 <<<"$version")" || fail "version line: $version"
    grep -qF "plug-ins in $root/lib/orvik-maridex/plugins:" <<<"$version" || fail "plug-ins not found there: $version"
    grep -q "OrvikMaridexFilter.8bf: .* [0-9]*\.[0-9]*$" <<<"$version" || fail "no filter version: $version"
    grep -q "OrvikMaridexAutomate.8li: .* [0-9]*\.[0-9]*$" <<<"$version" || fail "no automation version: $version"

    installed demo "$scratch/demo" --size 320x256 -q >"$scratch/demo.txt" || fail "maridex demo failed: $(cat "$scratch/demo.txt")"
    for picture in chart.png distorted.png corrected.png; do
        [ -s "$scratch/demo/$picture" ] || fail "demo wrote no $picture"
    done
    rm -rf "$scratch/demo"

    warnings=$(groff -man -Tutf8 -ww -z "$root/share/man/man1/maridex.1" 2>&1)
    [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
    groff -man -Tascii -P-cbou "$root/share/man/man1/maridex.1" 2>/dev/null | grep -q "width-in-units" ||
        fail "the manual page lacks the options"

    # The completion offers a command's own options only.
    offered=$(bash -c 'source "$1"; COMP_WORDS=(maridex correct in.jpg --); COMP_CWORD=3; _maridex; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$root/share/bash-completion/completions/maridex")
    grep -qx -- "--expand" <<<"$offered" || fail "correct's completion lacks --expand: $offered"
    if grep -qx -- "--channels" <<<"$offered"; then fail "correct's completion offers --channels"; fi
    offered=$(bash -c 'source "$1"; COMP_WORDS=(maridex filter --interp ""); COMP_CWORD=3; _maridex; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$root/share/bash-completion/completions/maridex")
    grep -qx "lanczos8" <<<"$offered" || fail "--interp completes no method: $offered"
    if command -v zsh >/dev/null; then
        zsh -n "$root/share/zsh/vendor-completions/_maridex" || fail "the zsh completion does not parse"
    fi
}

case "$mode" in
install)
    "$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
    check_tree "$scratch/prefix"
    ;;
package)
    (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.txt" 2>&1) ||
        fail "cpack failed: $(cat "$scratch/cpack.txt")"
    deb=$(ls "$scratch"/package/*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libjpeg libpng libtiff; do
        grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
    done
    if grep -q "maridex_platform" <<<"$depends"; then fail "the package depends on its own library: $depends"; fi
    dpkg-deb -x "$deb" "$scratch/root"
    check_tree "$scratch/root/usr"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
