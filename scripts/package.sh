#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Karvo's packages into dist/ (or $KARVO_DIST_DIR), from a release build in
# build-package/ (or $KARVO_PACKAGE_BUILD_DIR) that both kinds share:
#
#   scripts/package.sh deb      the Debian package, installing into /usr, without the
#                               self-updater (the package manager updates it)
#   scripts/package.sh release  the archive for a per-user prefix such as ~/.local, the
#                               updater's feed beside it, the feed's Ed25519 signature
#                               (feed.json.sig) and the store screenshots
#
# The release feed is signed with the secret key in $KARVO_FEED_SECRET_KEY (base64), or in the
# file named by $KARVO_FEED_SECRET_KEY_FILE, which must lie outside the repository. The updater
# believes it for $KARVO_FEED_DAYS days (30): publish a newly signed feed within that time.
# A key pair:
# build/src/update/karvo-feed keygen <secret key file> <public key file>.
# The screenshots come from the e2e run (scripts/test.sh) in $KARVO_BUILD_DIR (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)
mode=${1:-}
dist=${KARVO_DIST_DIR:-dist}
work=${KARVO_PACKAGE_BUILD_DIR:-build-package}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd -P)

fail() {
    echo "package.sh: $*" >&2
    exit 1
}

# What the packages are made with, checked before anything is built: without dpkg-shlibdeps
# CPack would make a package that depends on none of the libraries it links.
need_programs() { # <program>...
    local p missing=()
    for p in "$@"; do command -v "$p" >/dev/null || missing+=("$p"); done
    ((${#missing[@]} == 0)) ||
        fail "missing ${missing[*]}: run scripts/deps.sh --test (dpkg-dev, file, binutils) first"
}

# Reproducible: dates from the last commit, the build named after it.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH
build_id=${KARVO_BUILD_ID:-$(git describe --always --dirty 2>/dev/null || echo unknown)}

configure_and_build() { # <build dir> <cmake options>...
    local dir=$1
    shift
    # The packages' maintainer comes from the build: $KARVO_MAINTAINER, "Name <address>".
    [[ -n "${KARVO_MAINTAINER:-}" ]] && set -- "$@" "-DKARVO_MAINTAINER=$KARVO_MAINTAINER"
    # Debian's hardening (fortified functions, stack protector, full RELRO with bind-now), and
    # a strip that also drops the compilers' .comment notes.
    local flags=(CPPFLAGS CXXFLAGS CFLAGS LDFLAGS) f
    local -A value
    for f in "${flags[@]}"; do
        value[$f]=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$f") ||
            fail "dpkg-buildflags --get $f failed"
    done
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVO_BUILD_TESTS=OFF \
        -DKARVO_BUILD_BENCH=OFF "-DKARVO_BUILD_NUMBER=$build_id" \
        "-DCMAKE_CXX_FLAGS=${value[CPPFLAGS]} ${value[CXXFLAGS]}" \
        "-DCMAKE_C_FLAGS=${value[CPPFLAGS]} ${value[CFLAGS]}" \
        "-DCMAKE_EXE_LINKER_FLAGS=${value[LDFLAGS]}" "-DCMAKE_SHARED_LINKER_FLAGS=${value[LDFLAGS]}" \
        "-DCMAKE_MODULE_LINKER_FLAGS=${value[LDFLAGS]}" "-DCMAKE_STRIP=$root/scripts/strip.sh" \
        "$@" >/dev/null
    cmake --build "$dir"
}

version_of() { # <build dir>
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

case $mode in
deb)
    need_programs dpkg-buildflags dpkg-shlibdeps file objcopy strip
    dir=$work
    configure_and_build "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DKARVO_SELF_UPDATE=OFF \
        -DKARVO_RELOCATABLE=OFF
    rm -rf "$dist/.cpack"
    (cd "$dir" && cpack -G DEB -B "$dist/.cpack" >/dev/null) ||
        fail "cpack failed; its log: $dist/.cpack/_CPack_Packages"
    deb=$(find "$dist/.cpack" -maxdepth 1 -name 'karvo_*.deb' | head -n1)
    [[ -n "$deb" ]] || fail "cpack made no package"
    # A package whose libraries were not looked up depends on no libc.
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q '\blibc6\b' <<<"$depends" ||
        fail "$deb depends on no library (did dpkg-shlibdeps run?): $depends"
    mv -f "$deb" "$dist/"
    rm -rf "$dist/.cpack"
    echo "$dist/$(basename "$deb")"
    ;;
release)
    need_programs dpkg-buildflags strip objcopy
    # The key first: a release that cannot be signed is not built.
    if [[ -z "${KARVO_FEED_SECRET_KEY:-}" ]]; then
        key=${KARVO_FEED_SECRET_KEY_FILE:-}
        [[ -n "$key" ]] || fail "no signing key: set KARVO_FEED_SECRET_KEY or KARVO_FEED_SECRET_KEY_FILE"
        [[ -r "$key" ]] || fail "cannot read the signing key $key"
        case "$(realpath "$key")/" in
        "$root"/*) fail "the signing key $key lies inside the repository; keep it outside" ;;
        esac
    fi
    shots=${KARVO_BUILD_DIR:-build}/screenshots
    for shot in selection.png editor.png; do
        [[ -f "$shots/$shot" ]] || fail "no $shots/$shot: run scripts/test.sh first, whose e2e run takes the screenshots"
    done

    dir=$work
    configure_and_build "$dir" -DCMAKE_INSTALL_PREFIX=/usr/local -DKARVO_SELF_UPDATE=ON \
        -DKARVO_RELOCATABLE=ON
    feedtool=$dir/src/update/karvo-feed
    # The program checks updates against the public half of the key that signs this feed.
    public_key=$("$feedtool" public) || fail "cannot derive the public key"
    configure_and_build "$dir" "-DKARVO_FEED_PUBLIC_KEY=$public_key"
    version=$(version_of "$dir")
    url=$(sed -n 's/^KARVO_RELEASE_URL:STRING=//p' "$dir/CMakeCache.txt")
    name=karvo-$version-linux-$(uname -m)
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    cmake --install "$dir" --prefix "$stage/$name" --strip >/dev/null
    # Files only: unpacking into ~/.local must leave the modes of its folders alone. Owned by
    # whoever unpacks it; the same tree gives the same bytes.
    (cd "$stage/$name" && find . -type f | sort) |
        tar --no-recursion --owner=0 --group=0 --numeric-owner \
            --mtime="@$SOURCE_DATE_EPOCH" \
            -C "$stage/$name" -czf "$dist/$name.tar.gz" -T -

    "$feedtool" notes "$stage/$name/share/metainfo/app.karvo.Karvo.metainfo.xml" "$version" \
        >"$stage/notes.txt"
    "$feedtool" write --days "${KARVO_FEED_DAYS:-30}" "$dist/$name.tar.gz" "$url/$name.tar.gz" \
        "$version" "$build_id" "$stage/notes.txt" >"$dist/feed.json"
    rm -f "$dist/feed.json.sig"
    "$feedtool" sign "$dist/feed.json" "$dist/feed.json.sig"
    mkdir -p "$dist/screenshots"
    cp "$shots/selection.png" "$shots/editor.png" "$dist/screenshots/"
    echo "$dist/$name.tar.gz"
    echo "$dist/feed.json"
    echo "$dist/feed.json.sig"
    ;;
*)
    echo "usage: scripts/package.sh deb|release" >&2
    exit 2
    ;;
esac
