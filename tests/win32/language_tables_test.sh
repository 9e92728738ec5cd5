#!/usr/bin/env bash
# The Windows program's tables of texts (win32/lang) as the build reads them: every table makes
# its dialogs and help, and a table with a text missing, unknown, doubled or empty, or a line
# that is no key and text, stops the build with a line that names the table and the key; a
# double quote or a backslash in a text reaches the resource compiler escaped.
#   bash language_tables_test.sh ROOT
set -uo pipefail
root=$1
lang=$root/win32/lang
source "$root/tests/lib/kit.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make TABLE...: the resource script of the tables, in $work/out.rc; its messages in $work/err.
make() {
  python3 "$lang/make_languages.py" rc "$lang/language.rc.in" "$work/out.rc" "$@" 2>"$work/err"
}

# The real tables: one block each, in the order given, and the pseudo-language's last.
tables=("$lang/en.tsv")
for table in "$lang"/*.tsv; do [[ $table == */en.tsv ]] || tables+=("$table"); done
if make "${tables[@]}"; then
  blocks=$(grep -c '^LANGUAGE ' "$work/out.rc")
  last=$(grep '^LANGUAGE ' "$work/out.rc" | tail -1)
  if [[ $blocks -eq $((${#tables[@]} + 1)) && $last == 'LANGUAGE 0x101, 0x1' ]]; then
    pass "the ${#tables[@]} tables make $blocks languages, the pseudo-language (0x0501) last"
  else
    fail "the tables make $blocks languages, the last \"$last\""
  fi
  if grep -q '@[A-Z_]*@' "$work/out.rc"; then
    fail "a key left unfilled: $(grep -o '@[A-Z_]*@' "$work/out.rc" | head -1)"
  else
    pass "every key filled in"
  fi
else
  fail "the tables do not make a resource script: $(cat "$work/err")"
fi

# broken WHAT EXPECTED SED: German with SED applied must stop the build, saying EXPECTED.
broken() {
  sed "$3" "$lang/de.tsv" >"$work/de.tsv"
  if make "$lang/en.tsv" "$work/de.tsv"; then
    fail "$1: the build goes on"
  elif grep -qF "$2" "$work/err"; then
    pass "$1: $(cat "$work/err")"
  else
    fail "$1: the message does not say \"$2\": $(cat "$work/err")"
  fi
}
broken "a text missing" "de: missing HELP_WIND;" '/^HELP_WIND\t/d'
broken "an unknown key" "unknown HELP_RAIN" '$a HELP_RAIN\tRegen'
broken "a key twice" "HELP_WIND a second time" '/^HELP_WIND\t/p'
broken "an empty text" "HELP_WIND has no text" 's/^\(HELP_WIND\t\).*/\1 /'
broken "a line without a tab" "not KEY, one tab, TEXT" 's/^\(HELP_WIND\)\t/\1 /'

sed 's/^\(HELP_WIND\t\).*/\1Er sagt "Wind" \\ und geht./' "$lang/de.tsv" >"$work/de.tsv"
if make "$lang/en.tsv" "$work/de.tsv" &&
  grep -qF 'TOVARIN_IDH_WIND "Er sagt ""Wind"" \\ und geht."' "$work/out.rc"; then
  pass "quotes doubled and backslashes escaped"
else
  fail "quotes or backslashes not escaped: $(grep -F 'TOVARIN_IDH_WIND "' "$work/out.rc" | tail -1)"
fi

kit_finish "language tables"
