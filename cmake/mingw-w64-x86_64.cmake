# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for std::thread
# and std::mutex). Libraries built for Windows elsewhere (GLFW, GoogleTest) are found by adding
# their install prefix: -DCMAKE_FIND_ROOT_PATH=PREFIX (scripts/windows does so).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The C and C++ runtimes linked in: a Windows machine (or Wine) has no libstdc++-6.dll or
# libwinpthread-1.dll, and a program missing one exits before main without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
