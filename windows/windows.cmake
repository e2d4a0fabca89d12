# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for Windows: every test executable runs under wine64, through a wrapper
# that puts Qt's and the compiler's DLLs on the program's path. Included before any target.
# Debian's wine64 package puts the loader in /usr/lib/wine and nothing on PATH.
find_program(ZWD_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
set(ZWD_WINEPREFIX "/var/cache/zwd-edytor/wine" CACHE PATH "Wine's prefix for the tests, outside the clone")

# The DLLs' folders: Qt's bin/ and the compiler's runtime (libstdc++, libgcc, winpthread).
get_filename_component(zwd_qt_bin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" ABSOLUTE)
set(ZWD_BIBLIOTEKI_GCC)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE sciezka OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${sciezka}" OR NOT EXISTS "${sciezka}")
    message(FATAL_ERROR "The MinGW compiler has no ${dll}")
  endif()
  list(APPEND ZWD_BIBLIOTEKI_GCC "${sciezka}")
endforeach()
set(zwd_foldery "${zwd_qt_bin}")
foreach(dll IN LISTS ZWD_BIBLIOTEKI_GCC)
  get_filename_component(folder "${dll}" DIRECTORY)
  list(APPEND zwd_foldery "${folder}")
endforeach()
list(REMOVE_DUPLICATES zwd_foldery)
# Wine sees the Linux tree as drive Z:.
set(ZWD_WINEPATH)
foreach(folder IN LISTS zwd_foldery)
  string(REPLACE "/" "\\" folder "Z:${folder}")
  list(APPEND ZWD_WINEPATH "${folder}")
endforeach()
string(REPLACE ";" "\\;" ZWD_WINEPATH "${ZWD_WINEPATH}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_uruchom.sh.in ${CMAKE_BINARY_DIR}/wine_uruchom.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine_uruchom.sh)
