#!/usr/bin/env bash
# Makes a delay-load import library from a MinGW import library: every function the DLL exports,
# bound on its first call instead of when the program starts.
#   make_delay_lib.sh NM DLLTOOL IMPORT_LIB OUT_LIB
set -euo pipefail
nm=$1 dlltool=$2 implib=$3 out=$4
dll=$("$dlltool" --identify "$implib")
def="$out.def"
{
  printf 'LIBRARY "%s"\nEXPORTS\n' "$dll"
  # The import symbols of functions; data can't be bound late and stays with the plain library.
  "$nm" "$implib" | awk '$2 == "T" { code[$3] = 1 } $2 == "I" && $3 ~ /^__imp_/ { imp[substr($3, 7)] = 1 }
                         END { for (n in imp) if (n in code) print n }' | sort
} >"$def"
"$dlltool" --input-def "$def" --dllname "$dll" --output-delaylib "$out"
