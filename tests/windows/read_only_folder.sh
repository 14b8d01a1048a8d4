#!/usr/bin/env bash
# Puts a copy of Brisklet.dll and a map for all users (Volume=23, Pan=11) into a folder that
# cannot be written, not even by root (chattr +i; chmod where the test runs as another user), and
# runs the Windows test that finds the user's map in %APPDATA% with that folder.
#   read_only_folder.sh EMULATOR WINDOWS_TESTS.exe BRISKLET.dll
set -euo pipefail
emulator=$1
tests=$2
dll=$3
work=$(mktemp -d)
folder=$work/Program\ Files/Brisklet
unlock() { chattr -i "$folder/Brisklet.ini" "$folder" 2>/dev/null || chmod -R u+w "$work"; }
# An immutable folder left behind could not even be removed: tidy up however the script ends.
trap 'unlock; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
mkdir -p "$folder"
cp "$dll" "$folder/Brisklet.dll"
printf '[midicc]\r\nVolume=23\r\nPan=11\r\n' >"$folder/Brisklet.ini"
if [ "$(id -u)" -eq 0 ]; then
  chattr +i "$folder/Brisklet.ini" "$folder" || { echo "skipped: chattr +i does not work here"; exit 77; }
else
  chmod a-w "$folder/Brisklet.ini" "$folder"
fi
BRISKLET_READ_ONLY_FOLDER="Z:$folder" "$emulator" "$tests" \
  --gtest_filter=DllTest.InAFolderThatCannotBeWrittenTheUsersMapIsInAppData
# Nothing was written beside the DLL.
[ "$(ls -A "$folder")" = "$(printf 'Brisklet.dll\nBrisklet.ini')" ] || { ls -A "$folder"; exit 1; }
