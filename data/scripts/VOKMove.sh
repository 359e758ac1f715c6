#!/bin/sh
# VOK Manager: moves the exchange folders IN, OUT and TEMP (and the ATTIC of cleared files) from
# the old IORoot to the new one, and points the share links VOKIN and VOKOUT of the installation
# folder (the folder of this script) at the new IN and OUT.
#
#   VOKMove.sh OLDROOT NEWROOT
#
# A folder missing at the new root is moved whole; otherwise its entries are moved one by one
# and an entry whose name is already taken at the new root stays at the old one (nothing is
# overwritten). Exit status: 0 done, 1 something stayed behind, 2 refused arguments.
set -u
# The folders made here are the server's: closed to other users.
umask 027

FOLDERS="IN OUT TEMP ATTIC"

refuse() {
  echo "VOKMove.sh: $1" >&2
  exit 2
}

# An absolute path without trailing slashes; refuses anything else.
folder_arg() {
  case $1 in
    /*) ;;
    *) refuse "not an absolute path: $1" ;;
  esac
  path=$1
  while [ "${path%/}" != "$path" ]; do path=${path%/}; done
  [ -n "$path" ] || refuse "an exchange root cannot be /"
  printf '%s\n' "$path"
}

[ $# -eq 2 ] || refuse "usage: VOKMove.sh OLDROOT NEWROOT"
old=$(folder_arg "$1") || exit 2
new=$(folder_arg "$2") || exit 2
[ "$old" != "$new" ] || exit 0
for folder in $FOLDERS; do
  case "$new/" in
    "$old/$folder/"*) refuse "the new root lies inside $old/$folder" ;;
  esac
done

status=0
mkdir -p "$new" || exit 1
for folder in $FOLDERS; do
  src="$old/$folder"
  dst="$new/$folder"
  [ -d "$src" ] || continue
  if [ ! -e "$dst" ] && [ ! -L "$dst" ]; then
    mv -- "$src" "$dst" || status=1
    continue
  fi
  for entry in "$src"/* "$src"/.[!.]* "$src"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    base=${entry##*/}
    if [ -e "$dst/$base" ] || [ -L "$dst/$base" ]; then
      echo "VOKMove.sh: $dst/$base exists; $entry left in place" >&2
      status=1
      continue
    fi
    mv -- "$entry" "$dst/" || status=1
  done
  rmdir -- "$src" 2>/dev/null
done
for folder in IN OUT TEMP; do
  mkdir -p "$new/$folder" || status=1
done

# The share links live beside this script; only existing links are re-pointed.
here=$(cd "$(dirname -- "$0")" && pwd) || exit 1
for pair in VOKIN:IN VOKOUT:OUT; do
  link="$here/${pair%%:*}"
  if [ -L "$link" ]; then
    rm -f -- "$link" && ln -s -- "$new/${pair#*:}" "$link" || status=1
  fi
done

exit $status
