#!/bin/sh
# Writes the dynamic list of a shared library about to be linked: every global data symbol its
# objects define, but for vtables and type information.
# Usage: DataDynamicList.sh NM OUT OBJECT...
# The symbols listed stay preemptible, so a program that copies one of the library's globals
# (a copy relocation) and the library share that one instance; everything else, functions as
# with -Bsymbolic-functions and now also the vtables (_ZTV, _ZTC), VTTs (_ZTT) and type
# information (_ZTI, _ZTS), binds inside the library at link time instead of through a look-up
# by the loader at every start. A program's own copy of a vtable or of type information is
# harmless: the library's objects use its own, and type_info compares by name.
set -eu
nm=$1
out=$2
shift 2
tmp="$out.tmp"
# A failed read must fail the link: an empty list would bind every global inside the library.
"$nm" --defined-only --extern-only --format=posix "$@" >"$tmp.symbols"
{
  echo "{"
  # B bss, D data, G and S small data and bss, R read-only, V weak object, u unique global.
  awk '$2 ~ /^[BDGRSVu]$/ && $1 !~ /^_ZT[VCTIS]/ { print "  \"" $1 "\";" }' "$tmp.symbols" | sort -u
  echo "};"
} >"$tmp"
rm -f "$tmp.symbols"
mv "$tmp" "$out"
