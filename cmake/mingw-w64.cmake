# Cross-compiles for Windows with Debian's MinGW-w64 toolchain (the posix
# thread model: std::thread and std::mutex need it). Included by the
# toolchain file of each target architecture, which sets mingw_target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
# Libraries cross-built from Debian's sources (scripts/windows-deps.sh).
if(DEFINED ENV{HALVARON_WINDOWS_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{HALVARON_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
