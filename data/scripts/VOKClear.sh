#!/bin/sh
# VOK Manager: empties the exchange folders IN, OUT and TEMP of an IORoot, or takes one file out
# of them. Nothing is destroyed: what is cleared is moved into IORoot/ATTIC/<date-time>/ (with
# its folder IN, OUT or TEMP), so a result that a client had not fetched yet can be recovered.
# Attic folders older than 30 days are deleted by every run.
#
#   VOKClear.sh IOROOT          clear the three exchange folders
#   VOKClear.sh IOROOT NAME     clear the file NAME (a bare file name) from the three folders
#
# The server starts it with an argument vector, never through a shell. Exit status: 0 done,
# 1 something could not be moved (it stays where it was), 2 refused arguments.
set -u
# The folders made here are the server's: closed to other users.
umask 027

KEEP_DAYS=30
FOLDERS="IN OUT TEMP"

refuse() {
  echo "VOKClear.sh: $1" >&2
  exit 2
}

[ $# -ge 1 ] && [ $# -le 2 ] || refuse "usage: VOKClear.sh IOROOT [NAME]"
root=$1
case $root in
  /*) ;;
  *) refuse "the exchange root must be an absolute path: $root" ;;
esac
while [ "${root%/}" != "$root" ]; do root=${root%/}; done
[ -n "$root" ] || refuse "the exchange root cannot be /"
[ -d "$root" ] || refuse "no such folder: $root"

name=""
if [ $# -eq 2 ]; then
  name=$2
  case $name in
    "" | . | .. | */* | *\\*) refuse "not a bare file name: $name" ;;
  esac
fi

attic=""
# Creates this run's attic folder on first use; a second run in the same second gets its own.
make_attic() {
  [ -n "$attic" ] && return 0
  mkdir -p "$root/ATTIC" || return 1
  base="$root/ATTIC/$(date +%Y%m%d-%H%M%S)"
  candidate=$base
  n=1
  while ! mkdir "$candidate" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -le 1000 ] || return 1
    candidate="$base-$n"
  done
  attic=$candidate
}

status=0
# Moves one entry of an exchange folder into the attic, under the folder's name.
put_away() {
  folder=$1
  entry=$2
  if make_attic && mkdir -p "$attic/$folder" && mv -f -- "$entry" "$attic/$folder/"; then
    return 0
  fi
  echo "VOKClear.sh: could not move $entry" >&2
  status=1
}

for folder in $FOLDERS; do
  dir="$root/$folder"
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir" || status=1
    continue
  fi
  if [ -n "$name" ]; then
    if [ -e "$dir/$name" ] || [ -L "$dir/$name" ]; then put_away "$folder" "$dir/$name"; fi
    continue
  fi
  for entry in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    if [ -e "$entry" ] || [ -L "$entry" ]; then put_away "$folder" "$entry"; fi
  done
done

# Attic folders are named by date and time; those older than KEEP_DAYS days go.
if [ -d "$root/ATTIC" ]; then
  find "$root/ATTIC/." ! -name . -prune -type d -name '[0-9]*' -mtime +$((KEEP_DAYS - 1)) \
    -exec rm -rf -- {} + || status=1
fi

exit $status
