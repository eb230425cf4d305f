# xup.bat: receives one file from the caller with XMODEM (lrzsz).
# The door runs it as   sh xup.bat <port> <file>   with the caller's line as standard input
# and output, in the mall directory. The line is already open, so <port> is not needed.
# The upload lands in a private folder first and replaces <file> only when exactly one
# non-empty file came in, so a broken transfer leaves the old file as it was. Whatever name
# the caller's program sends, the file is stored as <file> and nowhere else.
file=${2-}
case $file in
  ''|*/*|.*|-*) echo "xup.bat: refusing the file name '$file'" >&2; exit 2 ;;
esac
# The mall matches file names without regard to case: replace the file of the same name in
# whatever case it has here.
match_case() {
  if [ -e "$1" ]; then printf '%s' "$1"; return; fi
  want=$(printf '%s' "$1" | tr '[:lower:]' '[:upper:]')
  for f in ./* ./.[!.]*; do
    [ -e "$f" ] || continue
    have=$(printf '%s' "${f#./}" | tr '[:lower:]' '[:upper:]')
    if [ "$have" = "$want" ]; then printf '%s' "${f#./}"; return; fi
  done
  printf '%s' "$1"
}
file=$(match_case "$file")
work=$(mktemp -d ./.upload.XXXXXX) || exit 1
trap 'rm -rf -- "$work"' EXIT
( cd "$work" && rz --xmodem --restricted upload )
set -- "$work"/* "$work"/.[!.]*
received=
for f in "$@"; do
  [ -e "$f" ] || continue
  if [ -n "$received" ] || [ ! -f "$f" ]; then
    echo "xup.bat: more than one file or not a plain file arrived; nothing kept" >&2
    exit 1
  fi
  received=$f
done
if [ -z "$received" ] || [ ! -s "$received" ]; then
  echo "xup.bat: nothing was received; '$file' is unchanged" >&2
  exit 1
fi
# XMODEM pads the last 128-byte block with ^Z. Store and product files are whole records, so
# padding past the last whole record is taken off again (also when the door receives them under
# a temporary name such as SHOP1.DPT.123.1~); any other file is kept as it came.
case $(printf '%s' "$file" | tr '[:lower:]' '[:upper:]') in
  *.STR|*.STR.*) record=1254 ;;
  *.DPT|*.DPT.*) record=513 ;;
  *) record= ;;
esac
if [ -n "$record" ]; then
  size=$(wc -c < "$received")
  extra=$((size % record))
  if [ "$size" -gt "$extra" ] && [ "$extra" -gt 0 ] && [ "$extra" -lt 128 ] &&
     [ "$(tail -c "$extra" "$received" | tr -d '\032' | wc -c)" -eq 0 ]; then
    truncate -s $((size - extra)) -- "$received"
  fi
fi
mv -f -- "$received" "$file"
