#!/usr/bin/env bash
# Fails on any dependency against the shell's one direction: ./scripts/check-layers.sh
# Every #include between the folders, and every library a folder's CMakeLists.txt links, must be an
# arrow of the table below (a folder may always use itself). The README's diagram shows the same
# table; change both together.
set -euo pipefail
NUBO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$NUBO_ROOT"

# folder: the folders it may use.
declare -A ALLOWED=(
  [platform/win32]=""
  [platform/player]="platform/win32"
  [platform/scripthost]="platform/win32"
  [platform/tools]="platform/win32"
  [bridge]="platform/win32 platform/player"
  [environment]="platform/win32"
  [services]="platform/win32"
  [filestream]="bridge platform/win32"
  [flashhost]="bridge platform/win32 platform/player"
  [container]="flashhost bridge platform/win32 platform/player"
  [nativewindow]="container flashhost bridge platform/win32 platform/player"
  [router]="nativewindow container flashhost filestream services environment bridge platform/win32 platform/player"
  [app]="router nativewindow container flashhost filestream services environment bridge platform/win32 platform/player"
)

# The folder an include path or a library name stands for; empty for anything else.
folder_of_include() {
  case $1 in
    platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
  esac
}
folder_of_library() {
  case $1 in
    nubo_win32) echo platform/win32 ;;
    nubo_player) echo platform/player ;;
    nubo_scripthost) echo platform/scripthost ;;
    nubo_*) echo "${1#nubo_}" ;;
  esac
}

failed=0
arrow() {  # arrow <from> <to> <where>: checks one dependency
  local from=$1 to=$2 where=$3
  [ -z "$to" ] || [ "$to" = "$from" ] && return 0
  [ -v "ALLOWED[$to]" ] || [ "$to" = tests ] || return 0  # not a folder of the shell or the layer
  case " ${ALLOWED[$from]} " in *" $to "*) return 0 ;; esac
  echo "$where: $from -> $to goes against the shell's direction" >&2
  failed=1
}

for from in "${!ALLOWED[@]}"; do
  [ -d "$from" ] || continue
  while IFS=: read -r file line path; do
    arrow "$from" "$(folder_of_include "$path")" "$file:$line"
  done < <(grep -rn --include='*.h' --include='*.cpp' -o '^#include "[^"]*"' "$from" | sed 's/#include "\(.*\)"$/\1/')
  if [ -f "$from/CMakeLists.txt" ]; then
    for library in $(sed -n '/nubo_library(/,/)/p' "$from/CMakeLists.txt" | grep -o 'nubo_[a-z0-9_]*' | tail -n +2); do
      arrow "$from" "$(folder_of_library "$library")" "$from/CMakeLists.txt"
    done
  fi
done

# A link cycle would come back with these; the shell needs neither.
if grep -rn --include=CMakeLists.txt --include='*.cmake' -e 'LINK_INTERFACE_MULTIPLICITY' -e '--undefined' . \
    --exclude-dir='build*' --exclude-dir=scripts >&2; then
  echo "a forced symbol or a repeated link interface is back" >&2
  failed=1
fi

[ $failed -eq 0 ] && echo "layers: every arrow points the one way"
exit $failed
