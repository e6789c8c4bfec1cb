#!/bin/sh
# Checks a catalogue against the texts the program marks today: every marked text translated, none
# fuzzy, and no translation left of a text the program no longer marks.
#   check_catalogue.sh <source tree> <language.po>
set -eu
tree=$1
catalogue=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$tree/src" \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$work/files"
xgettext --language=C++ --keyword=translatable --from-code=UTF-8 --add-comments=Translators \
  --files-from="$work/files" --output="$work/texts.pot"
msgmerge --quiet --no-fuzzy-matching "$catalogue" "$work/texts.pot" --output-file="$work/merged.po"
statistics=$(LC_ALL=C msgfmt --check --statistics --output-file=/dev/null "$work/merged.po" 2>&1)
echo "$statistics"
status=0
case "$statistics" in
  *untranslated* | *fuzzy*)
    echo "not translated:"
    msgattrib --untranslated --no-obsolete "$work/merged.po" | grep '^msgid' | tail -n +2
    msgattrib --only-fuzzy --no-obsolete "$work/merged.po" | grep '^msgid' | tail -n +2
    status=1
    ;;
esac
stale=$(msgattrib --only-obsolete "$work/merged.po" | grep '^#~ msgid' || true)
if [ -n "$stale" ]; then
  echo "translations of texts the program no longer marks:"
  echo "$stale"
  status=1
fi
exit $status
