# The Windows build's targets, included by the top-level CMakeLists.txt in
# place of the Linux ones when cross-compiling (cmake/mingw-w64-i686.cmake,
# scripts/build-windows.sh).

# A 64-bit value printed with "%ld" shifts every later argument on this
# build, where long is 32 bits wide.
add_compile_options(-Werror=format)

# ---- the Windows platform services ---------------------------------------------
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win32/*.cpp)
add_library(halvaron_win32 STATIC ${WIN32_SOURCES})
target_include_directories(halvaron_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src)
# Unicode Windows calls by default, and no min/max macros in the way of <algorithm>.
target_compile_definitions(halvaron_win32 PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(halvaron_win32 PUBLIC user32 gdi32 winmm version opengl32)

# Programs carry their own C++ runtime, so Wine runs them from the build folder.
set(WIN32_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# ---- tests under Wine ----------------------------------------------------------
if(HALVARON_TESTS)
  enable_testing()
  # GoogleTest from Debian's own sources (libgtest-dev ships them).
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
  # The same tests twice: once in a program with a version resource made by
  # windres, once in one without, which keeps the default texts.
  foreach(variant IN ITEMS versioned plain)
    set(target tests_win32_${variant})
    add_executable(${target} ${WIN32_TEST_SOURCES})
    if(variant STREQUAL "versioned")
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win32/fixtures/Version.rc)
      target_compile_definitions(${target} PRIVATE HALVARON_VERSION_RESOURCE=1)
    endif()
    target_link_libraries(${target} PRIVATE halvaron_win32 gtest gtest_main)
    target_link_options(${target} PRIVATE ${WIN32_STATIC_RUNTIME})
  endforeach()

  # Each program in the Wine prefix that scripts/build-windows.sh made (a
  # temporary one otherwise); reported as not run when Wine is missing.
  add_test(NAME win32.services COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
    $<TARGET_FILE:tests_win32_versioned>)
  add_test(NAME win32.services-plain COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
    $<TARGET_FILE:tests_win32_plain> --gtest_filter=WindowsServices.VersionTexts*)
  set_tests_properties(win32.services win32.services-plain PROPERTIES
    LABELS win32 TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()
