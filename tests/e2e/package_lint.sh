#!/usr/bin/env bash
# The installed desktop files pass the tools that desktops and distributions
# check them with, without a single complaint.
# Usage: package_lint.sh desktop|metainfo ROOT
#        package_lint.sh manpage ROOT MANUAL
#   ROOT the unpacked package (package_build.sh); MANUAL the project's
#   docs/manual.md, whose table of messages the manual page must cover.
set -euo pipefail
what=$1 root=$2
id=io.github.quernlow

case "$what" in
  desktop)
    entry=$root/usr/share/applications/$id.desktop
    report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
    [ -z "$report" ] || { echo "$report"; exit 1; }
    # The entry starts the installed program and shows the installed icon.
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    program=${exec_line%% *}
    [ -x "$root/usr/bin/$program" ] || { echo "Exec=$exec_line: no /usr/bin/$program"; exit 1; }
    icon=$(sed -n 's/^Icon=//p' "$entry")
    ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 ||
      { echo "Icon=$icon: no such icon installed"; exit 1; }
    echo "desktop entry valid: Exec=$exec_line Icon=$icon"
    ;;
  metainfo)
    # validate-tree also checks that the metadata and the desktop entry
    # it launches agree.  Pedantic hints are shown but do not fail.
    rc=0
    report=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || rc=$?
    echo "$report"
    [ "$rc" = 0 ] || exit 1
    ! grep -qE '^[EWI]: ' <<<"$report" || exit 1
    ;;
  manpage)
    manual=$3
    page=$root/usr/share/man/man1/quernlow.1.gz
    for each in "$page" "$root/usr/share/man/man1/quernlow-check.1.gz"; do
      lexgrog "$each"
      # Rendered for a UTF-8 terminal and for the C locale's ASCII one: groff
      # and man may not warn in either.
      for locale in C.UTF-8 C; do
        warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$each" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "man warns on $each under LC_ALL=$locale:"; echo "$warnings"; exit 1; }
      done
    done
    # Each message the manual lists, and each command, is in the page.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' ')
    mapfile -t messages < <(awk -F'`' '/^\| Message \|/ {t = 1; next}
                                       t && !/^\|/ {exit} t && NF > 2 {print $2}' "$manual")
    [ ${#messages[@]} -gt 0 ] || { echo "no table of messages found in $manual"; exit 1; }
    missing=0
    for needed in "${messages[@]}" EXIT INPUT-FILE EXECUTE CONTINUE ENTER 'ADD Key' 'DEL Key'; do
      grep -qF -- "$needed" <<<"$text" || { echo "not in the manual page: $needed"; missing=1; }
    done
    [ "$missing" = 0 ] || exit 1
    echo "manual page renders without warnings and covers the ${#messages[@]} messages"
    ;;
  *)
    echo "unknown check: $what"; exit 2
    ;;
esac
