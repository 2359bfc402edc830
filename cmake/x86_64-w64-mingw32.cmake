# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers in their
# POSIX-threads flavour (g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
#
# (what `make windows` does). With -DBUILD_TESTING=ON the tests are built
# too, GoogleTest from its sources; -DCMAKE_CROSSCOMPILING_EMULATOR=
# "sh;hosts/windows/wine.sh" (a full path) lets ctest run them under wine.
#
# Programs are linked statically, so that an .exe runs without the compiler's
# DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KETTOCHI_MINGW_PREFIX x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${KETTOCHI_MINGW_PREFIX}-gcc-posix ${KETTOCHI_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KETTOCHI_MINGW_PREFIX}-g++-posix ${KETTOCHI_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KETTOCHI_MINGW_PREFIX}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${KETTOCHI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
