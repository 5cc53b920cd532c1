#!/usr/bin/env bash
# Every long option that `quernlow-check --help` lists is described in the
# manual page and in docs/manual.md, so that the three cannot drift apart.
# Usage: options_documented.sh QUERNLOW_CHECK MANPAGE MANUAL
set -euo pipefail
check=$1 page=$2 manual=$3

# The option lines of the usage: "  -k, --key=..." and "      --all ...".
mapfile -t options < <("$check" --help | sed -nE 's/^ +(-[[:alnum:]], )?(--[a-z][a-z-]*).*/\2/p' | sort -u)
[ ${#options[@]} -gt 0 ] || { echo "no options found in $check --help"; exit 1; }

# The page's source with roff's escaped hyphens and font changes undone.
page_text=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\&//g' "$page")
manual_text=$(<"$manual")
missing=0
for option in "${options[@]}"; do
  # The option as a whole word: --all is not found in --allow.
  grep -qE -- "${option}([^a-z-]|\$)" <<<"$page_text" || { echo "not in $page: $option"; missing=1; }
  grep -qE -- "${option}([^a-z-]|\$)" <<<"$manual_text" || { echo "not in $manual: $option"; missing=1; }
done
[ "$missing" = 0 ] || exit 1
echo "the manual page and the manual describe every option of --help: ${options[*]}"
