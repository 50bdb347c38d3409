# Included into libcurl's own CMake project (CMAKE_PROJECT_INCLUDE) by
# scripts/windows-deps.sh, which builds it as a unity build: every one of its
# 160-odd files includes <windows.h> and <winsock2.h> through curl_setup.h, and
# with only HTTP(S) configured most of them compile to nothing after that, so
# compiling them one by one spent most of the library's build parsing the same
# Windows headers. Two of this source's files clash with others when they
# share a compiler run (a file-local tailmatch() in hostip.c and cookie.c, a
# file-local protocols[] in version.c and url.c): they compile on their own.
# Their properties are set once lib/ is known, at the end of the top folder.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL set_source_files_properties
  ${CMAKE_SOURCE_DIR}/lib/hostip.c ${CMAKE_SOURCE_DIR}/lib/version.c
  DIRECTORY ${CMAKE_SOURCE_DIR}/lib PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
