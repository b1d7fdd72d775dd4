#!/usr/bin/env bash
# Tries the Windows distribution as a user would: unpacks the zip, builds
# examples/decode_to_bmp.c against its header and import libraries with the
# MinGW compiler, runs that and the packaged pvimage.exe under Wine on corpus
# files, checks what the binaries import and export, and that every library
# the build linked into them has its notice in the zip.
#
# Usage: zip_test.sh TARGET ZIP BUILD_DIR
#   TARGET     win32 or win64, the zip's target
#   BUILD_DIR  the folder scripts/windows-build.sh built it in: its link maps
#              (pvimage/bin/*.map) and dependency prefix say what went in
# Environment: PVIMAGE_CORPUS the corpus folder; WINEPREFIX and friends as
# scripts/test-windows.sh sets them (the Wine server already running).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -eq 3 ] || { echo "usage: zip_test.sh TARGET ZIP BUILD_DIR" >&2; exit 2; }
target=$1
zip_file=$(realpath "$2")
build_dir=$(realpath "$3")
corpus=${PVIMAGE_CORPUS:?zip_test.sh needs PVIMAGE_CORPUS}
# shellcheck source=scripts/windows-target.sh
source "$root/scripts/windows-target.sh"
windows_target "$target" || exit 2
host=$win_host
name=$(basename "$zip_file" .zip)
debug_zip=$(dirname "$zip_file")/$name-debug.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# Each program needs pvimage.dll beside it; Wine's own output is dropped.
run() { "$wine" "$@" 2>err.txt; }

# --- what is inside --------------------------------------------------------------
unzip -q "$zip_file" || { echo "FAILED: unzip $zip_file" >&2; exit 1; }
docs=$(cd "$root/docs" && ls ./*.md | sed 's|^\./||' | grep -vxE 'python\.md|dask\.md')
expected=$(LC_ALL=C sort <<EOF
$name/
$name/LICENSE
$name/README.txt
$name/bin/
$name/bin/pvimage.dll
$name/bin/pvimage.exe
$name/docs/
$(sed "s|^|$name/docs/|" <<<"$docs")
$name/examples/
$name/examples/CMakeLists.txt
$name/examples/decode_to_bmp.c
$name/examples/play_gif.cpp
$name/include/
$name/include/pvimage.h
$name/lib/
$name/lib/cmake/
$name/lib/cmake/pvimage/
$name/lib/cmake/pvimage/pvimageConfig.cmake
$name/lib/cmake/pvimage/pvimageConfigVersion.cmake
$name/lib/libpvimage.dll.a
$name/lib/pkgconfig/
$name/lib/pkgconfig/pvimage.pc
$name/lib/pvimage.def
$name/lib/pvimage.lib
$name/licenses/
$(cd "$build_dir/deps/licenses" && ls | sed "s|^|$name/licenses/|")
EOF
)
listed=$(unzip -Z1 "$zip_file" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed"
pv=$work/$name
wine=$("$root/tests/windows/run_under_wine.sh" --loader "$pv/bin/pvimage.exe")
for file in include/pvimage.h examples/decode_to_bmp.c examples/play_gif.cpp examples/CMakeLists.txt; do
  cmp -s "$pv/$file" "$root/$file" || fail "$file is not the source tree's"
done
# README.txt speaks of what the zip holds, not of a source tree its reader does not have.
! grep -qi "source tree" "$pv/README.txt" || fail "README.txt points to the source tree"
grep -q "^pvImage .* for $([ "$target" = win32 ] && echo 32 || echo 64)-bit" "$pv/README.txt" ||
  fail "README.txt does not name its target: $(head -n 1 "$pv/README.txt")"

# The binaries are stripped and point to their debugging information, which
# the second zip holds under the same folder.
[ "$(unzip -Z1 "$debug_zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')" = \
  "$name/bin/pvimage.dll.debug $name/bin/pvimage.exe.debug " ] || fail "the debug zip holds $(unzip -Z1 "$debug_zip")"
for program in pvimage.dll pvimage.exe; do
  sections=$($host-objdump -h "$pv/bin/$program")
  ! grep -q ' \.debug_' <<<"$sections" || fail "$program keeps debugging sections"
  grep -q ' \.gnu_debuglink' <<<"$sections" || fail "$program has no link to $program.debug"
done

# --- licence notices -------------------------------------------------------------------
# Every archive and start-up object the link maps name, and every header-only
# folder of the dependency prefix, has a row in notices.txt, and its notice
# is in the zip.
notices=$root/tests/windows/notices.txt
linked=$(for program in pvimage.dll pvimage.exe; do
  map=$build_dir/pvimage/bin/$program.map
  [ -f "$map" ] || { echo "MISSING-MAP:$program"; continue; }
  # "ARCHIVE(MEMBER)" where a member was taken in, "LOAD FILE" for each
  # input; the project's own are named relative to the build folder.
  grep -oE '^/[^ ]+\.a\(' "$map" | sed 's/($//'
  awk '$1 == "LOAD" && $2 ~ /^\/.*\.o$/ { print $2 }' "$map"
done | xargs -r -n 1 basename | LC_ALL=C sort -u)
headers=$(cd "$build_dir/deps/prefix/include" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./|include/|')
for library in $linked $headers; do
  case $library in MISSING-MAP:*) fail "the build has no link map of ${library#*:}"; continue ;; esac
  notice=$(awk -v l="$library" '$1 == l { print $2 }' "$notices")
  if [ -z "$notice" ]; then
    fail "$library goes into a binary and tests/windows/notices.txt does not say which notice covers it"
  elif [ "$notice" != - ] && [ ! -s "$pv/licenses/$notice.txt" ]; then
    fail "$library goes into a binary and the zip has no licenses/$notice.txt"
  fi
done
# The IJG statement that libjpeg-turbo's licence asks of a binary's documentation.
tr -s ' \r\n' '   ' <"$pv/licenses/libjpeg-turbo.txt" | grep -q "based in part on the work of the Independent JPEG Group" ||
  fail "licenses/libjpeg-turbo.txt lacks the IJG statement"

# --- imports and exports -------------------------------------------------------------
check_imports() {
  cmake -DLIBRARY="$1" -DOBJDUMP="$host-objdump" -DALSO="${2:-}" -P "$root/tests/windows/check_imports.cmake" >imports.txt 2>&1 ||
    fail "$(basename "$1"): $(cat imports.txt)"
}
check_imports "$pv/bin/pvimage.dll"
check_imports "$pv/bin/pvimage.exe" pvimage.dll
cmake -DLIBRARY="$pv/bin/pvimage.dll" -DEXPECTED="$root/tests/exports.txt" -DOBJDUMP="$host-objdump" \
  -P "$root/tests/check_exports.cmake" >exports.txt 2>&1 || fail "pvimage.dll: $(cat exports.txt)"
# Both import libraries give every exported function.
for lib in pvimage.lib libpvimage.dll.a; do
  symbols=$($host-nm "$pv/lib/$lib")
  while read -r export; do
    grep -qE " (T|I) __imp_${win_underscore}$export\$" <<<"$symbols" || fail "lib/$lib does not import $export"
  done <"$root/tests/exports.txt"
done

# --- what the loader and Explorer read --------------------------------------------------
# The tool has the whole address space a 64-bit Windows gives a program of its
# kind (large-address-aware), a manifest that declares it long-path aware,
# and both binaries have the version resource Explorer's Details tab shows.
headers=$("$host-objdump" -p "$pv/bin/pvimage.exe")
grep -q "large address aware" <<<"$headers" || fail "pvimage.exe is not large-address-aware"
resources=$(llvm-readobj --coff-resources "$pv/bin/pvimage.exe")
grep -q "Type: MANIFEST (ID 24)" <<<"$resources" || fail "pvimage.exe has no manifest"
grep -aq "<longPathAware[^>]*>true</longPathAware>" "$pv/bin/pvimage.exe" || fail "pvimage.exe's manifest is not longPathAware"
mkdir -p version-info
"$host-gcc-posix" -std=c99 -Wall -Wextra -Werror "$root/tests/windows/version_info.c" -lversion \
  -o version-info/version_info.exe || fail "version_info.c does not build"
version=${name#pvimage-}
version=${version%-"$target"}
for row in "pvimage.dll|pvImage image codec library" "pvimage.exe|pvImage command-line tool"; do
  program=${row%%|*}
  run version-info/version_info.exe "$pv/bin/$program" >version.txt || fail "version_info $program: $(cat err.txt)"
  for line in "FileVersion=$version" "FileDescription=${row#*|}" "ProductName=pvImage"; do
    tr -d '\r' <version.txt | grep -qxF "$line" || fail "$program's version resource lacks $line: $(tr -d '\r' <version.txt)"
  done
done

# --- the example, built against the zip -------------------------------------------------
flags=(-std=c99 -Wall -Wextra -Wpedantic -Werror -I "$pv/include")
mkdir -p msvc-lib mingw-lib
$host-gcc-posix "${flags[@]}" "$root/examples/decode_to_bmp.c" "$pv/lib/pvimage.lib" -o msvc-lib/decode_to_bmp.exe ||
  fail "decode_to_bmp.c does not link against lib/pvimage.lib"
$host-gcc-posix "${flags[@]}" "$root/examples/decode_to_bmp.c" -L "$pv/lib" -lpvimage -o mingw-lib/decode_to_bmp.exe ||
  fail "decode_to_bmp.c does not link against lib/libpvimage.dll.a"
for folder in msvc-lib mingw-lib; do
  [ -f "$folder/decode_to_bmp.exe" ] || continue
  cp "$pv/bin/pvimage.dll" "$folder/"
  check_imports "$folder/decode_to_bmp.exe" pvimage.dll
done

# Corpus files of each format; the example's BMP of each must be the same
# bytes as the packaged tool's.
inputs=(png/pngsuite/basn2c08.png png/pngsuite/basn6a08.png jpeg/libjpeg-turbo/testorig.jpg
  jpeg/libjpeg-turbo/testimgint.jpg bmp/bmpsuite/g/pal8.bmp gif/pillow/dispose_prev.gif)
tool=$pv/bin/pvimage.exe
for input in "${inputs[@]}"; do
  file=$corpus/$input
  [ -f "$file" ] || { fail "no corpus file $input"; continue; }
  out=$(basename "$input").bmp
  run "$tool" convert "$file" "tool-$out" >/dev/null || fail "pvimage.exe convert $input: $(cat err.txt)"
  for folder in msvc-lib mingw-lib; do
    [ -f "$folder/decode_to_bmp.exe" ] || continue
    run "$folder/decode_to_bmp.exe" "$file" "$folder/$out" >out.txt || fail "$folder/decode_to_bmp $input: $(cat err.txt)"
    cmp -s "$folder/$out" "tool-$out" || fail "$folder/decode_to_bmp wrote another $out than pvimage.exe"
  done
done

# The examples' own CMake project, as the zip has it, through the zip's CMake
# package with the build's MinGW toolchain file; and pkg-config with the
# zip's pvimage.pc alone.
cmake -S "$pv/examples" -B cmake-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
  -Dpvimage_DIR="$pv/lib/cmake/pvimage" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >cmake.txt 2>&1 && cmake --build cmake-build >>cmake.txt 2>&1 ||
  fail "examples/ does not build through lib/cmake/pvimage: $(tail -n 20 cmake.txt)"
if [ -f cmake-build/decode_to_bmp.exe ]; then
  cp "$pv/bin/pvimage.dll" cmake-build/
  check_imports cmake-build/decode_to_bmp.exe pvimage.dll
  run cmake-build/decode_to_bmp.exe "$corpus/png/pngsuite/basn6a08.png" cmake-build/out.bmp >/dev/null ||
    fail "the CMake-built decode_to_bmp: $(cat err.txt)"
  run "$pv/bin/pvimage.exe" convert "$corpus/png/pngsuite/basn6a08.png" cmake-build/tool.bmp >/dev/null
  cmp -s cmake-build/out.bmp cmake-build/tool.bmp || fail "the CMake-built decode_to_bmp wrote another BMP than pvimage.exe"
  run cmake-build/play_gif.exe "$corpus/gif/pillow/dispose_prev.gif" 0.2 >/dev/null || fail "the CMake-built play_gif: $(cat err.txt)"
fi
pc_flags=$(PKG_CONFIG_LIBDIR="$pv/lib/pkgconfig" pkg-config --cflags --libs pvimage) ||
  fail "pkg-config does not take lib/pkgconfig/pvimage.pc"
# shellcheck disable=SC2086  # the flags are words
"$host-gcc-posix" "${flags[@]}" "$root/examples/decode_to_bmp.c" $pc_flags -o pkg-config.exe ||
  fail "decode_to_bmp.c does not link with pkg-config's flags: $pc_flags"

# --- a Visual C++ host, against lib/pvimage.lib alone ---------------------------------------
# tests/windows/msvc_host.c, compiled by clang for the MSVC target and linked
# by lld-link (with /safeseh on x86, its default there as in Visual C++'s
# Release builds), once as it is and once inside #pragma pack(push, 2) with
# stdcall as the default convention (/Gz). Its kernel32.lib names the three
# functions it uses (stdcall names carry their argument bytes on x86, which -k
# leaves out of the imported names).
[ "$(ar t "$pv/lib/pvimage.lib" | sort -u)" = pvimage.dll ] ||
  fail "lib/pvimage.lib has members named otherwise than pvimage.dll: $(ar t "$pv/lib/pvimage.lib" | sort -u | head -n 3)"
mkdir -p msvc
{
  printf 'LIBRARY kernel32.dll\nEXPORTS\n'
  printf '    %s\n' GetStdHandle@4 WriteFile@20 ExitProcess@4 | if [ "$target" = win32 ]; then cat; else sed 's/@.*//'; fi
} >msvc/kernel32.def
llvm-dlltool -m "$win_machine" -k -d msvc/kernel32.def -l msvc/kernel32.lib || fail "llvm-dlltool made no kernel32.lib"
safeseh=()
[ "$target" = win32 ] && safeseh=(/safeseh)
cp "$pv/bin/pvimage.dll" msvc/
msvc_host=$root/tests/windows/msvc_host.c
clang --target="$win_msvc" -std=c99 -ffreestanding -fno-builtin -O1 -Wall -Wextra -Werror -I "$pv/include" \
  -c "$msvc_host" -o msvc/natural.obj || fail "msvc_host.c does not compile for $win_msvc"
clang --driver-mode=cl --target="$win_msvc" /nologo /c /O1 /GS- /Zl /X /Gz /W4 /WX -DPV_HOST_PACK2 \
  /clang:-ffreestanding /clang:-fno-builtin -I "$pv/include" /Fomsvc/packed-stdcall.obj -- "$msvc_host" ||
  fail "msvc_host.c does not compile with /Gz and a packing of 2"
for variant in natural packed-stdcall; do
  [ -f "msvc/$variant.obj" ] || continue
  lld-link /nologo /entry:HostMain /subsystem:console /nodefaultlib "${safeseh[@]}" /out:"msvc/$variant.exe" \
    "msvc/$variant.obj" "$pv/lib/pvimage.lib" msvc/kernel32.lib >link.txt 2>&1 ||
    { fail "lld-link ${safeseh[*]} of the $variant MSVC host: $(cat link.txt)"; continue; }
  run "msvc/$variant.exe" >out.txt || fail "the $variant MSVC host: $(cat out.txt) $(cat err.txt)"
done

# --- the packaged tool ----------------------------------------------------------------
run "$tool" version >out.txt || fail "pvimage.exe version: $(cat err.txt)"
grep -qF "$version" out.txt || fail "pvimage.exe version does not name $version: $(cat out.txt)"
run "$tool" info --json "$corpus/gif/pillow/dispose_prev.gif" "$corpus/jpeg/libjpeg-turbo/testorig.jpg" >info.json ||
  fail "pvimage.exe info: $(cat err.txt)"
python3 -c 'import json, sys; files = json.load(open(sys.argv[1])); assert len(files) == 2 and all(f["width"] > 0 for f in files)' \
  info.json || fail "pvimage.exe info --json printed $(head -c 400 info.json)"
# A batch from and into paths from the root (on Windows, from the drive's root).
mkdir -p batch
for input in "${inputs[@]}"; do cp "$corpus/$input" batch/; done
run "$tool" convert --quiet --to png "$work/batch" "$work/batch-out" >/dev/null || fail "pvimage.exe batch: $(cat err.txt)"
[ "$(find batch-out -name '*.png' | wc -l)" -eq "${#inputs[@]}" ] || fail "the batch wrote $(ls batch-out)"
run "$tool" frames "$corpus/gif/pillow/dispose_prev.gif" frames >/dev/null || fail "pvimage.exe frames: $(cat err.txt)"
[ -n "$(ls frames)" ] || fail "pvimage.exe frames wrote nothing"

# README.txt names every command the tool lists.
run "$tool" --help >help.txt || fail "pvimage.exe --help: $(cat err.txt)"
commands=$(tr -d '\r' <help.txt | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }')
[ -n "$commands" ] || fail "pvimage.exe --help lists no commands"
for command in $commands; do
  grep -q "^  pvimage $command " "$pv/README.txt" || fail "README.txt does not describe the $command command"
done

if [ "$failures" -ne 0 ]; then
  echo "zip_test: $failures failed" >&2
  exit 1
fi
echo "zip_test: $name unpacked, linked, run under Wine and checked"
