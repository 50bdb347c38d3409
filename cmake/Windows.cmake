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

# The services' test programs carry their own C++ runtime.
set(WIN32_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# A program that shares DLLs with others gets one C++ runtime beside it, so
# every module uses the same one: the compiler's runtime DLLs and those of
# the libraries it links are copied to its folder.
set(WIN32_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    list(APPEND WIN32_RUNTIME_DLLS "${path}")
  endif()
endforeach()
function(halvaron_copy_runtime_dlls target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WIN32_RUNTIME_DLLS} $<TARGET_RUNTIME_DLLS:${target}>
      $<TARGET_FILE_DIR:${target}>
    COMMAND_EXPAND_LISTS)
endfunction()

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

  # The cross-built window and GL libraries, when scripts/windows-deps.sh has
  # built them: a program that shares them and the C++ runtime as DLLs.
  find_package(glfw3 CONFIG QUIET)
  find_package(glew CONFIG QUIET)
  if(TARGET glfw AND TARGET GLEW::glew)
    file(GLOB WIN32_GL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/gl/*.cpp)
    add_executable(tests_win32_gl ${WIN32_GL_TEST_SOURCES})
    target_link_libraries(tests_win32_gl PRIVATE halvaron_win32 glfw GLEW::glew gtest gtest_main)
    target_compile_definitions(tests_win32_gl PRIVATE GLFW_INCLUDE_NONE)
    halvaron_copy_runtime_dlls(tests_win32_gl)
    add_test(NAME win32.gl COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:tests_win32_gl>)
    set_tests_properties(win32.gl PROPERTIES LABELS "win32;gl" TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
  else()
    message(STATUS "No cross-built GLFW and GLEW (scripts/windows-deps.sh): win32.gl is not built")
  endif()

  # Each program in the Wine prefix that scripts/build-windows.sh made (a
  # temporary one otherwise); reported as not run when Wine is missing.
  add_test(NAME win32.services COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
    $<TARGET_FILE:tests_win32_versioned>)
  add_test(NAME win32.services-plain COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
    $<TARGET_FILE:tests_win32_plain> --gtest_filter=WindowsServices.VersionTexts*)
  set_tests_properties(win32.services win32.services-plain PROPERTIES
    LABELS win32 TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()
