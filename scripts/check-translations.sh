#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a translation in translations/ is stale or incomplete: lupdate, run over src/ into
# a copy with the options of the karvo_app_lupdate target (src/app/CMakeLists.txt), must leave
# each file as it is (no string missing, none left over), and no message may be unfinished.
# To refresh them: cmake --build build --target update_translations, then translate what is new.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
if [[ ! -x "$lupdate" ]]; then
    echo "check-translations: no lupdate at $lupdate (scripts/deps.sh installs qt6-l10n-tools)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s nullglob
sources=(translations/karvo_*.ts)
if [[ ${#sources[@]} -eq 0 ]]; then
    echo "check-translations: no translations/karvo_*.ts" >&2
    exit 1
fi
copies=()
for ts in "${sources[@]}"; do
    cp "$ts" "$work/"
    copies+=("$work/$(basename "$ts")")
done
"$lupdate" -silent -locations none -no-obsolete -no-ui-lines -source-language en src \
    -ts "${copies[@]}"
status=0
for ts in "${sources[@]}"; do
    if ! diff -u "$ts" "$work/$(basename "$ts")" >"$work/diff"; then
        echo "check-translations: $ts is not current with the strings of src/:" >&2
        grep '^[-+] *<source>' "$work/diff" >&2 || head -20 "$work/diff" >&2
        status=1
    fi
    if grep -q 'type="unfinished"\|type="vanished"\|type="obsolete"' "$ts"; then
        echo "check-translations: $ts has messages left to translate:" >&2
        grep -B3 'type="unfinished"' "$ts" | grep '<source>' >&2 || true
        status=1
    fi
done
exit $status
