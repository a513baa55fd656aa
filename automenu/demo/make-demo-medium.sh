#!/usr/bin/env bash
# Makes the demo install medium for the autorun menu:
#
#   automenu/demo/make-demo-medium.sh MEDIUM PICTURE_TOOL
#
# MEDIUM/cd is the program folder (lumbrel goes there): the menu "Lumbrel.ini" with three
# buttons (a program, a document, a sub-menu), the sub-menu "lumbmore.ini" (a program that
# moved, and the way back), the button font, the logo with its frames and the sounds
# drawn by PICTURE_TOOL (make-demo-pictures). The menus' commands are relative to the
# program folder ("%tools\hello.sh"), so the medium works wherever it is mounted.
set -euo pipefail
medium=$1
tool=$2
cd_dir="$medium/cd"
mkdir -p "$cd_dir/tools" "$cd_dir/docs"

# Menu files are ANSI texts with CR LF line ends.
crlf() { sed 's/$/\r/'; }

crlf >"$cd_dir/Lumbrel.ini" <<'MENU'
Lumbrel menu definition
demo medium
Corvane install medium
logo.bmp
6
-
-
180
3
no reminder
1
1
-
Start the demo program
30
%tools\hello.sh
--greeting "Hello from the medium" --drive %CD%
0
Read me
30
%docs\readme.txt

0
More...
30
lumbmore.ini

0
MENU

crlf >"$cd_dir/lumbmore.ini" <<'MENU'
Lumbrel menu definition
demo sub-menu
Corvane install medium: more
logo.bmp
6
-
-
180
1
no reminder
1
1
-
Start a program that moved
30
%setup\moved.sh
--from "the sub-menu"
0
Back
30
Lumbrel.ini

0
MENU

printf 'DejaVu Sans\r\n9\r\n' >"$cd_dir/font.txt"

cat >"$cd_dir/tools/hello.sh" <<'SCRIPT'
#!/bin/sh
# The demo program: says where it runs and what it was given.
echo "hello.sh: running in $(pwd) with $# arguments:"
for a in "$@"; do echo "  [$a]"; done
SCRIPT
cat >"$cd_dir/moved.sh" <<'SCRIPT'
#!/bin/sh
# The program the sub-menu names as %setup\moved.sh: the menu finds it here.
echo "moved.sh: found in the program folder, running in $(pwd)"
SCRIPT
chmod 755 "$cd_dir/tools/hello.sh" "$cd_dir/moved.sh"

crlf >"$cd_dir/docs/readme.txt" <<'TEXT'
Corvane install medium (demo)

This document is opened by the desktop's opener (xdg-open) when one is installed
and knows a program for text files.
TEXT

"$tool" "$cd_dir"
