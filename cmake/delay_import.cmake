# Delay-loaded imports of system libraries. A library that is not on Windows'
# list of known DLLs and that the program imports at start would be looked
# for first in the program's own folder (a downloads folder, where a planted
# copy may lie) before any of our code can run. Imported through a delay-load
# library instead, it is loaded on the first call, by name, after start-up
# has restricted the search for libraries to the system folder.
#
# Only for libraries whose headers declare their functions without
# dllimport: a call through the import slot ("__imp_" symbol) links, but ld
# leaves the slot of a delay-load library empty and the call jumps to zero.
#
# lumenix_delay_import(VARIABLE dll...) makes one delay-load import library
# per DLL from the toolchain's own import library (same entry points, names
# of the DLL's exports without their stdcall decoration) and sets VARIABLE
# to the list of them.
function(lumenix_delay_import variable)
  find_program(LUMENIX_NM NAMES ${CMAKE_NM} i686-w64-mingw32-nm REQUIRED)
  find_program(LUMENIX_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)
  set(folder ${CMAKE_BINARY_DIR}/delay_import)
  file(MAKE_DIRECTORY ${folder})
  set(libraries)
  foreach(dll ${ARGN})
    find_library(import_library_${dll} NAMES ${dll} REQUIRED NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    set(import_library ${import_library_${dll}})
    set(output ${folder}/lib${dll}_delayed.a)
    if(NOT EXISTS ${output} OR ${import_library} IS_NEWER_THAN ${output})
      execute_process(COMMAND ${LUMENIX_NM} ${import_library} OUTPUT_VARIABLE symbols
                      COMMAND_ERROR_IS_FATAL ANY)
      # "__imp__Name@8" in the import library is export "Name" called as Name@8.
      string(REGEX MATCHALL "__imp__[A-Za-z0-9_@?$]+" imports "${symbols}")
      list(REMOVE_DUPLICATES imports)
      list(TRANSFORM imports REPLACE "^__imp__" "")
      list(JOIN imports "\n" exports)
      file(WRITE ${folder}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
      execute_process(COMMAND ${LUMENIX_DLLTOOL} --kill-at --input-def ${folder}/${dll}.def
                              --dllname ${dll}.dll --output-delaylib ${output}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND libraries ${output})
  endforeach()
  set(${variable} ${libraries} PARENT_SCOPE)
endfunction()
