# Compiler options shared by every target of a tree.
add_library(lumenix_options INTERFACE)
target_compile_options(lumenix_options INTERFACE -Wall -Wextra -Wpedantic)

if(WIN32)
  # Unicode entry points, Windows 10 API level, everything linked statically
  # so that the .exe needs no DLL of ours or of the compiler.
  target_compile_definitions(lumenix_options INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000006)
  target_link_options(lumenix_options INTERFACE -static -static-libgcc -static-libstdc++)
  # A small program: optimised for size (the installation's time goes to
  # libbzip2 and the disk, not to this code), every function and datum in a
  # section of its own so that the linker drops what nothing uses.
  target_compile_options(lumenix_options INTERFACE -ffunction-sections -fdata-sections
    $<$<NOT:$<CONFIG:Debug>>:-Os>)
  target_link_options(lumenix_options INTERFACE -Wl,--gc-sections)
  # Boost headers only: the cross compiler must never see the host's /usr/include.
  target_include_directories(lumenix_options SYSTEM INTERFACE
    ${LUMENIX_DEPS}/boost-include ${LUMENIX_DEPS}/mingw-i686/include)
  target_link_directories(lumenix_options INTERFACE ${LUMENIX_DEPS}/mingw-i686/lib)
  # Every library imported at start is a known DLL, which Windows takes from
  # the system folder only. The others would be looked for in the program's
  # folder first (a downloads folder, where a planted copy may lie): version
  # is delay-loaded (see delay_import.cmake), comctl32 bound at run time
  # (winsys/common_controls.h), and Boost.Uuid's generator takes its random
  # bytes from advapi32 rather than bcrypt.
  include(${CMAKE_CURRENT_LIST_DIR}/delay_import.cmake)
  lumenix_delay_import(delayed_system_libraries version)
  target_link_libraries(lumenix_options INTERFACE ${delayed_system_libraries} shlwapi shell32 ole32 uuid
    advapi32 user32 gdi32)
  target_compile_definitions(lumenix_options INTERFACE BOOST_UUID_RANDOM_PROVIDER_FORCE_WINCRYPT)
else()
  option(LUMENIX_SANITIZE "build the native tree with AddressSanitizer and UBSan" ON)
  if(LUMENIX_SANITIZE)
    target_compile_options(lumenix_options INTERFACE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(lumenix_options INTERFACE -fsanitize=address,undefined)
  endif()
  # The libFuzzer targets (scripts/fuzz.sh builds them with clang in build/fuzz).
  option(LUMENIX_FUZZ "build the fuzz targets of the native tree (clang only)" OFF)
  if(LUMENIX_FUZZ)
    target_compile_options(lumenix_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# Adds the listed sources of a folder to the folder's library: PORTABLE ones
# in both trees, WINDOWS ones in the win32 tree and POSIX ones in the native
# tree; LINK names what else the folder's code needs (outside libraries).
# The library itself is made once the folder has listed everything
# (lumenix_folder_library).
function(lumenix_sources)
  cmake_parse_arguments(arg "" "" "PORTABLE;WINDOWS;POSIX;LINK" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(sources ${arg_PORTABLE})
  if(WIN32)
    list(APPEND sources ${arg_WINDOWS})
  else()
    list(APPEND sources ${arg_POSIX})
  endif()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(GLOBAL APPEND PROPERTY lumenix_sources_${folder} ${sources})
  set_property(GLOBAL APPEND PROPERTY lumenix_links_${folder} ${arg_LINK})
endfunction()

# The library folder_<folder> of one folder of the program, linked to the
# library of the folder below it (`below`, and through it to every folder
# further down), so that code calling a folder above its own fails to link.
# A folder with nothing for this tree (window code in the native tree) is an
# interface that only passes the folders below it on.
function(lumenix_folder_library folder below)
  get_property(sources GLOBAL PROPERTY lumenix_sources_${folder})
  get_property(links GLOBAL PROPERTY lumenix_links_${folder})
  if(sources)
    add_library(folder_${folder} STATIC ${sources})
    target_link_libraries(folder_${folder} PUBLIC lumenix_options ${below} ${links})
  else()
    add_library(folder_${folder} INTERFACE)
    target_link_libraries(folder_${folder} INTERFACE lumenix_options ${below} ${links})
  endif()
endfunction()

# The product's settings as product/product_version.h defines them, for the
# build: every "#define LUMENIX_<NAME> value" becomes the variable
# lumenix_<NAME> (the value without its quotes) of the calling scope.
function(lumenix_read_product_version)
  set(header ${CMAKE_SOURCE_DIR}/product/product_version.h)
  file(STRINGS ${header} lines REGEX "^#define LUMENIX_[A-Z_]+ ")
  foreach(line ${lines})
    if(line MATCHES "^#define LUMENIX_([A-Z_]+) \"?([^\"]*)\"?$")
      set(lumenix_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
