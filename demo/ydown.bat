# ydown.bat: sends one file to the caller with YMODEM (lrzsz).
# The door runs it as   sh ydown.bat <port> <file>   with the caller's line as standard input
# and output, in the mall directory. The line is already open, so <port> is not needed.
# The mall matches file names without regard to case: take the file of the same name in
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
file=${2-}
case $file in
  ''|*/*) echo "ydown.bat: refusing the file name '$file'" >&2; exit 2 ;;
esac
file=$(match_case "$file")
if [ ! -f "$file" ]; then
  echo "ydown.bat: no such file: '$file'" >&2
  exit 1
fi
exec sb -- "$file"
