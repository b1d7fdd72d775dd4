# shellcheck shell=bash
# Sourced by the Windows scripts: what differs between the two Windows targets,
# in one place. `windows_target TARGET` (win32 or win64) sets
#   win_host       the MinGW triple, the prefix of its compilers and binutils
#   win_toolchain  the CMake toolchain file
#   win_machine    the machine name llvm-dlltool takes (-m)
#   win_msvc       clang's triple for the Visual C++ target
#   win_mingw_dev  the Debian package of its mingw-w64 headers and runtime
#   win_underscore what C names start with in its object files ("_" on x86)
# and fails for any other TARGET.
windows_target() {
  local cmake_dir
  cmake_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)
  case ${1:-} in
    win32)
      win_host=i686-w64-mingw32 win_machine=i386 win_msvc=i686-pc-windows-msvc win_mingw_dev=mingw-w64-i686-dev
      win_underscore=_ ;;
    win64)
      win_host=x86_64-w64-mingw32 win_machine=i386:x86-64 win_msvc=x86_64-pc-windows-msvc
      win_mingw_dev=mingw-w64-x86-64-dev win_underscore= ;;
    *) echo "unknown Windows target '${1:-}': win32 or win64" >&2; return 2 ;;
  esac
  win_toolchain=$cmake_dir/toolchain-mingw-${win_host%%-*}.cmake
}
