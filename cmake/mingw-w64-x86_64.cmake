# 64-bit Windows: the same sources built to run their tests under Wine where
# the machine runs no 32-bit programs (scripts/build-windows.sh).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_target x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
