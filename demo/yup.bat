# yup.bat: receives one file from the caller with YMODEM (lrzsz).
# The door runs it as   sh yup.bat <port> <file>   with the caller's line as standard input
# and output, in the mall directory. The line is already open, so <port> is not needed.
# The upload lands in a private folder first and replaces <file> only when exactly one
# non-empty file came in, so a broken transfer leaves the old file as it was. Whatever name
# the caller's program sends, the file is stored as <file> and nowhere else.
file=${2-}
case $file in
  ''|*/*|.*|-*) echo "yup.bat: refusing the file name '$file'" >&2; exit 2 ;;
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
( cd "$work" && rb --restricted )
set -- "$work"/* "$work"/.[!.]*
received=
for f in "$@"; do
  [ -e "$f" ] || continue
  if [ -n "$received" ] || [ ! -f "$f" ]; then
    echo "yup.bat: more than one file or not a plain file arrived; nothing kept" >&2
    exit 1
  fi
  received=$f
done
if [ -z "$received" ] || [ ! -s "$received" ]; then
  echo "yup.bat: nothing was received; '$file' is unchanged" >&2
  exit 1
fi
mv -f -- "$received" "$file"
