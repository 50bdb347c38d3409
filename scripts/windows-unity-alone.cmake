# Included into a library's own CMake project (CMAKE_PROJECT_INCLUDE) by
# scripts/windows-deps.sh, which builds some of the libraries as unity
# builds: their files mostly parse the same Windows and C library headers,
# so one compiler run for the lot spends a fraction of the CPU time. A few
# files clash with another when they share a compiler run (two file-local
# definitions of one name); HALVARON_UNITY_ALONE lists them, relative to the
# project's top folder, and they compile on their own. A source file's
# properties belong to the folder whose CMakeLists.txt makes the target, so
# they are set in every folder of the project, once all are known (at the
# end of the top folder).
function(halvaron_unity_alone)
  set(folders ${CMAKE_SOURCE_DIR})
  set(index 0)
  list(LENGTH folders count)
  while(index LESS count)
    list(GET folders ${index} folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    math(EXPR index "${index} + 1")
    list(LENGTH folders count)
  endwhile()
  list(TRANSFORM HALVARON_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  foreach(folder IN LISTS folders)
    set_source_files_properties(${files} DIRECTORY ${folder} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
# Once per project() call; again for a project of a subfolder, harmlessly.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL halvaron_unity_alone)
