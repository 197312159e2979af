# Cross build for 64-bit Windows with mingw-w64 (Debian's posix-threads flavour, which has
# std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUBO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUBO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUBO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NUBO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NUBO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
