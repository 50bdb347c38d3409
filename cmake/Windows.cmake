# The Windows build's targets, included by the top-level CMakeLists.txt in
# place of the Linux ones when cross-compiling (cmake/mingw-w64-i686.cmake,
# scripts/build-windows.sh).

# A 64-bit value printed with "%ld" shifts every later argument on this
# build, where long is 32 bits wide.
add_compile_options(-Werror=format)
# The program and libgx.dll keep line tables and function names (-g1), all
# that addr2line needs to name a crash report's frames, not -g's types and
# variables: those made every object about three times the size and its
# compile take a quarter more CPU time on the build's two cores. The crash test's program
# asks for -g itself.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
# M_PI and its kin, which MinGW's <cmath> names only on request in strict C++.
add_compile_definitions(_USE_MATH_DEFINES)

# ---- the Windows platform services ---------------------------------------------
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win32/*.cpp)
# The entry point and the crash handler have targets of their own below.
list(FILTER WIN32_SOURCES EXCLUDE REGEX "/(WinMain|CrashHandler|CrashReport|Joysticks|SaveData)\\.cpp$")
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
# The libraries' own DLLs: the cross-built ones and Debian's MinGW zlib (their
# pkg-config targets do not name their DLLs to CMake).
file(GLOB WIN32_LIBRARY_DLLS $ENV{HALVARON_WINDOWS_DEPS}/bin/*.dll)
find_file(WIN32_ZLIB_DLL zlib1.dll PATHS /usr/${mingw_target}/lib /usr/${mingw_target}/bin NO_DEFAULT_PATH)
if(WIN32_ZLIB_DLL)
  list(APPEND WIN32_LIBRARY_DLLS ${WIN32_ZLIB_DLL})
endif()
# libogg's module definition file names its DLL ogg.dll, though the file is
# libogg.dll: programs ask for the inner name, so it goes beside them as that.
foreach(dll IN LISTS WIN32_LIBRARY_DLLS)
  if(dll MATCHES "/libogg\\.dll$")
    configure_file(${dll} ${CMAKE_BINARY_DIR}/renamed-dlls/ogg.dll COPYONLY)
    list(APPEND WIN32_LIBRARY_DLLS ${CMAKE_BINARY_DIR}/renamed-dlls/ogg.dll)
  endif()
endforeach()
function(halvaron_copy_runtime_dlls target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WIN32_RUNTIME_DLLS} ${WIN32_LIBRARY_DLLS}
      $<TARGET_RUNTIME_DLLS:${target}>
      $<TARGET_FILE_DIR:${target}>
    COMMAND_EXPAND_LISTS)
endfunction()

# ---- the engine as libgx.dll -------------------------------------------------------
# The libraries come as MinGW builds: zlib from Debian's package, the others
# cross-built by scripts/windows-deps.sh (found through their pkg-config files).
set(ENV{PKG_CONFIG_LIBDIR} "$ENV{HALVARON_WINDOWS_DEPS}/lib/pkgconfig:/usr/${mingw_target}/lib/pkgconfig")
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# GLFW's pkg-config file names its static library; its CMake package the DLL.
find_package(glfw3 CONFIG REQUIRED)
# GLEW's pkg-config file asks for a glu.pc MinGW has none of (glu32 is Windows' own).
find_package(glew CONFIG REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
# xxHash (inline: no library) and uthash are headers only; Debian's copies
# are taken alone, not the whole Linux include folder.
set(WIN32_HEADER_ONLY ${CMAKE_BINARY_DIR}/header-only)
foreach(header xxhash.h uthash.h)
  configure_file(/usr/include/${header} ${WIN32_HEADER_ONLY}/${header} COPYONLY)
endforeach()

file(GLOB_RECURSE GX_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.c)
list(FILTER GX_SOURCES EXCLUDE REGEX "-linux\\.cpp$")
add_library(gx SHARED ${GX_SOURCES})
# The file is libgx.dll whatever the target is called.
set_target_properties(gx PROPERTIES PREFIX "lib" IMPORT_PREFIX "lib")
target_include_directories(gx PUBLIC ${CMAKE_SOURCE_DIR}/engine)
target_include_directories(gx SYSTEM PUBLIC ${WIN32_HEADER_ONLY})
target_compile_definitions(gx PUBLIC GLFW_INCLUDE_NONE XXH_INLINE_ALL UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(gx PUBLIC
  glfw GLEW::glew opengl32 PkgConfig::PNG PkgConfig::ZLIB
  PkgConfig::CURL PkgConfig::FREETYPE PkgConfig::TINYXML2 PkgConfig::POLYCLIPPING
  Threads::Threads ws2_32 winmm)

# The statistics display's glyph image is drawn at build time by a program
# of this machine (as in the Linux build), compiled here with the host's
# compiler and its FreeType and libpng.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR
    pkg-config --cflags --libs freetype2 libpng
  OUTPUT_VARIABLE host_glyph_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(host_glyph_flags UNIX_COMMAND "${host_glyph_flags}")
set(host_glyphs ${CMAKE_BINARY_DIR}/host/halvaron_fps_glyphs)
set(host_glyph_sources ${CMAKE_SOURCE_DIR}/tools/fps_glyphs/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/halvaron_assets/FontFace.cpp ${CMAKE_SOURCE_DIR}/tools/halvaron_assets/Picture.cpp)
add_custom_command(OUTPUT ${host_glyphs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND c++ -std=c++17 -O1 -I${CMAKE_SOURCE_DIR}/tools ${host_glyph_sources} ${host_glyph_flags} -o ${host_glyphs}
  DEPENDS ${host_glyph_sources}
  COMMENT "Building the glyph image program for this machine"
  VERBATIM)
set(GX_FPS_IMAGES_SOURCE ${CMAKE_BINARY_DIR}/generated/gxFPSImages.cpp)
set(GX_FPS_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf)
add_custom_command(OUTPUT ${GX_FPS_IMAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${host_glyphs} ${GX_FPS_FONT} ${GX_FPS_IMAGES_SOURCE}
  DEPENDS ${host_glyphs} ${GX_FPS_FONT}
  COMMENT "Drawing the statistics glyph image"
  VERBATIM)
target_sources(gx PRIVATE ${GX_FPS_IMAGES_SOURCE})

# ---- the stand-ins as DLLs under the libraries' names -----------------------------
file(GLOB STEAM_STANDIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/stand-ins/steam/*.cpp)
add_library(steam_api SHARED ${STEAM_STANDIN_SOURCES})
set_target_properties(steam_api PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
target_include_directories(steam_api PUBLIC ${CMAKE_SOURCE_DIR}/stand-ins)

# ---- the crash handler ---------------------------------------------------------------
# With the game's log and the community library's minidump call; the game
# root comes from whoever links it.
add_library(halvaron_crash STATIC
  ${CMAKE_SOURCE_DIR}/src/win32/CrashHandler.cpp ${CMAKE_SOURCE_DIR}/src/win32/CrashReport.cpp
  ${CMAKE_SOURCE_DIR}/src/base/Kit_log.cpp)
target_include_directories(halvaron_crash PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(halvaron_crash PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(halvaron_crash PUBLIC steam_api dbghelp psapi)

# ---- the sound stand-in as fmod.dll ------------------------------------------------------
# Decodes with the cross-built libvorbis and plays through winmm's waveOut.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
file(GLOB FMOD_STANDIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/stand-ins/fmod/*.cpp)
function(halvaron_sound_layer target)
  add_library(${target} SHARED ${FMOD_STANDIN_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME fmod PREFIX "" IMPORT_PREFIX "lib")
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/stand-ins)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  # libvorbis is a static library here: its own libraries come from the
  # pkg-config file's static list.
  target_link_directories(${target} PRIVATE ${VORBISFILE_STATIC_LIBRARY_DIRS})
  target_link_libraries(${target} PRIVATE PkgConfig::VORBISFILE ${VORBISFILE_STATIC_LIBRARIES} winmm Threads::Threads)
endfunction()
halvaron_sound_layer(fmod)

# ---- the game: Halvaron.exe ----------------------------------------------------------------
# The input library's platform-free part (scripts/windows-deps.sh says why
# no more of it is built); the pads come through the window library.
find_library(WIN32_OIS_CORE OIS PATHS $ENV{HALVARON_WINDOWS_DEPS}/lib NO_DEFAULT_PATH REQUIRED)
get_filename_component(WIN32_OIS_PREFIX ${WIN32_OIS_CORE} DIRECTORY)
get_filename_component(WIN32_OIS_PREFIX ${WIN32_OIS_PREFIX} DIRECTORY)
add_library(ois_core STATIC IMPORTED)
set_target_properties(ois_core PROPERTIES IMPORTED_LOCATION ${WIN32_OIS_CORE}
  INTERFACE_INCLUDE_DIRECTORIES ${WIN32_OIS_PREFIX}/include/OIS)

# Every game source but the Linux room; the Windows room's entry, crash
# handler and pads join it. The asset archive and its checksum list come
# from a Linux build of the same source (HALVARON_HOST_BUILD), whose asset
# tool runs on this machine.
file(GLOB_RECURSE WIN32_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER WIN32_GAME_SOURCES EXCLUDE REGEX "/src/(linux|win32)/")
set(HALVARON_HOST_BUILD "" CACHE PATH "A Linux build of this source that holds Assets.zp and its checksum list")
set(WIN32_ASSETS_LIST ${HALVARON_HOST_BUILD}/generated/AssetsList.cpp)
if(HALVARON_HOST_BUILD AND EXISTS ${WIN32_ASSETS_LIST})
  add_executable(halvaron WIN32 ${WIN32_GAME_SOURCES}
    ${CMAKE_SOURCE_DIR}/src/win32/WinMain.cpp ${CMAKE_SOURCE_DIR}/src/win32/CrashHandler.cpp
    ${CMAKE_SOURCE_DIR}/src/win32/CrashReport.cpp ${CMAKE_SOURCE_DIR}/src/win32/Joysticks.cpp
    ${CMAKE_SOURCE_DIR}/src/win32/SaveData.cpp
    ${CMAKE_SOURCE_DIR}/src/win32/Halvaron.rc
    ${WIN32_ASSETS_LIST})
  # One folder below the archive, as the packaged game lays it out.
  set_target_properties(halvaron PROPERTIES OUTPUT_NAME Halvaron RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/game/bin)
  target_include_directories(halvaron PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/stand-ins)
  # The same world for a seed as on Linux: no fused multiply-adds.
  target_compile_options(halvaron PRIVATE -fno-fast-math -ffp-contract=off)
  target_precompile_headers(halvaron PRIVATE
    <algorithm> <cmath> <cstdlib> <functional> <map> <memory> <string> <vector>
    "${CMAKE_SOURCE_DIR}/src/area/Area.h" "${CMAKE_SOURCE_DIR}/src/world/World.h"
    "${CMAKE_SOURCE_DIR}/src/entity/Entity.h" "${CMAKE_SOURCE_DIR}/src/play/GameScene.h")
  target_link_options(halvaron PRIVATE -municode -mwindows)
  target_link_libraries(halvaron PRIVATE halvaron_win32 gx fmod steam_api ois_core dbghelp psapi)
  halvaron_copy_runtime_dlls(halvaron)
  add_custom_command(TARGET halvaron POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HALVARON_HOST_BUILD}/Assets.zp ${CMAKE_BINARY_DIR}/game/Assets.zp)
else()
  message(STATUS "Halvaron.exe is not built: HALVARON_HOST_BUILD names no Linux build with the asset archive")
endif()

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

  # The cross-built window and GL libraries: a program that shares them and
  # the C++ runtime as DLLs.
  file(GLOB WIN32_GL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/gl/*.cpp)
  add_executable(tests_win32_gl ${WIN32_GL_TEST_SOURCES})
  target_link_libraries(tests_win32_gl PRIVATE halvaron_win32 glfw GLEW::glew gtest gtest_main)
  target_compile_definitions(tests_win32_gl PRIVATE GLFW_INCLUDE_NONE)
  halvaron_copy_runtime_dlls(tests_win32_gl)
  add_test(NAME win32.gl COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:tests_win32_gl>)
  set_tests_properties(win32.gl PROPERTIES LABELS "win32;gl" TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)

  # The engine as libgx.dll, with the libraries' DLLs and the C++ runtime
  # beside the program, as the game ships.
  file(GLOB WIN32_ENGINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/gx/*.cpp)
  add_executable(tests_win32_engine ${WIN32_ENGINE_TEST_SOURCES})
  target_link_libraries(tests_win32_engine PRIVATE gx gtest gtest_main)
  halvaron_copy_runtime_dlls(tests_win32_engine)
  add_test(NAME win32.engine COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:tests_win32_engine>)
  set_tests_properties(win32.engine PROPERTIES LABELS "win32;gl" TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)

  # The community stand-in as steam_api.dll.
  file(GLOB WIN32_STANDIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/standins/*.cpp)
  add_executable(tests_win32_standins ${WIN32_STANDIN_TEST_SOURCES})
  target_link_libraries(tests_win32_standins PRIVATE steam_api gtest gtest_main)
  halvaron_copy_runtime_dlls(tests_win32_standins)
  add_test(NAME win32.standins COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:tests_win32_standins>)
  set_tests_properties(win32.standins PROPERTIES LABELS win32 TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)

  # The crash handler in a program that faults on purpose, linked as the
  # game is (the community library and the C++ runtime as DLLs beside it).
  # Unoptimised and at its preferred address, so the report's frame
  # addresses can be looked up in the program file as they are.
  add_executable(halvaron_crasher ${CMAKE_SOURCE_DIR}/tests/win32/crasher/Crasher.cpp)
  target_link_libraries(halvaron_crasher PRIVATE halvaron_crash)
  target_compile_options(halvaron_crasher PRIVATE -O0 -g)
  target_link_options(halvaron_crasher PRIVATE -Wl,--disable-dynamicbase)
  set_target_properties(halvaron_crasher PROPERTIES UNITY_BUILD OFF)
  halvaron_copy_runtime_dlls(halvaron_crasher)
  add_test(NAME win32.crash COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/win32/crash_report_test.py)
  set_tests_properties(win32.crash PROPERTIES LABELS win32 TIMEOUT 300 RUN_SERIAL TRUE SKIP_RETURN_CODE 77
    ENVIRONMENT "HALVARON_CRASHER=$<TARGET_FILE:halvaron_crasher>;HALVARON_ADDR2LINE=${CMAKE_ADDR2LINE};HALVARON_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")

  # The game itself under Wine, as a new user starts it.
  if(TARGET halvaron)
    # The sound layer in the build that faults in play when a test asks it
    # to (stand-ins/fmod/FmodStudio.cpp), put in place of the game's own.
    halvaron_sound_layer(fmod_faulting)
    target_compile_definitions(fmod_faulting PRIVATE HALVARON_FMOD_FAULT_FILE="Fault")
    set_target_properties(fmod_faulting PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/faulting
      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/faulting)
    add_test(NAME win32.title COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/win32/game/title_test.py)
    set_tests_properties(win32.title PROPERTIES LABELS "win32;gl" TIMEOUT 600 RUN_SERIAL TRUE SKIP_RETURN_CODE 77
      ENVIRONMENT "HALVARON_GAME_DIR=${CMAKE_BINARY_DIR}/game;HALVARON_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;HALVARON_FAULTING_SOUND=$<TARGET_FILE:fmod_faulting>;HALVARON_ADDR2LINE=${CMAKE_ADDR2LINE}")
    # Played from the title into the first area by keys.
    add_test(NAME win32.play COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/win32/game/play_test.py)
    set_tests_properties(win32.play PROPERTIES LABELS "win32;gl" TIMEOUT 900 RUN_SERIAL TRUE SKIP_RETURN_CODE 77
      ENVIRONMENT "HALVARON_GAME_DIR=${CMAKE_BINARY_DIR}/game;HALVARON_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")
    # The next start after a crash offers to send the report.
    add_test(NAME win32.crash-offer COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/win32/game/crash_offer_test.py)
    set_tests_properties(win32.crash-offer PROPERTIES LABELS "win32;gl" TIMEOUT 900 RUN_SERIAL TRUE
      SKIP_RETURN_CODE 77 ENVIRONMENT "HALVARON_GAME_DIR=${CMAKE_BINARY_DIR}/game;HALVARON_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;HALVARON_CRASHER=$<TARGET_FILE:halvaron_crasher>")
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
