# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cmake --install: writes the launcher and the menu entry with the install prefix's
# absolute paths. DESTDIR (a package's staging folder) is not part of them.

function(zwd_pelna wynik katalog)
  if(IS_ABSOLUTE "${katalog}")
    set(${wynik} "${katalog}" PARENT_SCOPE)
  else()
    get_filename_component(prefiks "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(${wynik} "${prefiks}/${katalog}" PARENT_SCOPE)
  endif()
endfunction()

# One single-quoted shell word: nothing inside it is expanded.
function(zwd_slowo_powloki wynik tekst)
  string(REPLACE "'" "'\\''" tekst "${tekst}")
  set(${wynik} "'${tekst}'" PARENT_SCOPE)
endfunction()

zwd_pelna(bin "${ZWD_BINDIR}")
zwd_pelna(libexec "${ZWD_LIBEXECDIR}")
zwd_pelna(dane "${ZWD_DATADIR}")
set(uruchom "${libexec}/zwd-edytor/uruchom")
if(uruchom MATCHES "[\n\r]")
  message(FATAL_ERROR "The install prefix holds a line break, which a menu entry cannot hold: ${uruchom}")
endif()

# A scratch folder of this install's own: installs into several prefixes may run at once (the
# suite does so).
string(RANDOM LENGTH 16 los)
set(roboczy "${ZWD_ROBOCZY}/instalacja-${los}")
file(REMOVE_RECURSE "${roboczy}")

zwd_slowo_powloki(ZWD_EDYTOR "${bin}/zwd-edytor")
zwd_slowo_powloki(ZWD_WYBOR "${libexec}/zwd-edytor/wybor-folderu")
zwd_slowo_powloki(ZWD_FOLDER "${ZWD_FOLDER_KATALOGU}")
configure_file("${ZWD_ZRODLA}/uruchom.in" "${roboczy}/uruchom" @ONLY)

# Exec= quoting, needed only where the path holds a reserved character: inside double quotes
# a backslash, a quote, a backtick and a dollar take a backslash; then the entry's own string
# escaping doubles every backslash. A percent sign, a field code otherwise, is written twice.
set(exec "${uruchom}")
if(exec MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" ZWD_EXEC "${exec}")
configure_file("${ZWD_ZRODLA}/zwd-edytor.desktop.in" "${roboczy}/zwd-edytor.desktop" @ONLY)

file(INSTALL "${roboczy}/uruchom" DESTINATION "${libexec}/zwd-edytor"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL "${roboczy}/zwd-edytor.desktop" DESTINATION "${dane}/applications")
file(REMOVE_RECURSE "${roboczy}")
