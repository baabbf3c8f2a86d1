# Cross-builds the Windows program with Debian's mingw-w64 (x86-64, the
# POSIX thread model), linked statically so that qthgrids.exe needs no DLL
# beyond those of Windows itself:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QTH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QTH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QTH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QTH_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QTH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the program's header: the same sources make the same
# program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# The tests run under wine here.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
