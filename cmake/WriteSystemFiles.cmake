# Runs at install time (see InstallSystemFiles.cmake). Set by the caller: QUILLON_TEMPLATE_DIR,
# QUILLON_STAGING, QUILLON_INSTALL_DIR, QUILLON_DATADIR; CMAKE_INSTALL_PREFIX and DESTDIR come
# from cmake --install. The templates are the ones tarnwick fills itself, with the same quoting.
include("${CMAKE_CURRENT_LIST_DIR}/InstallPaths.cmake")
set(tarnwick "${QUILLON_INSTALL_DIR_FULL}/tarnwick")

# template, target folder, name, whether systemd reads it.
function(quillon_write template folder name for_systemd)
    quillon_exec_word("${tarnwick}" ${for_systemd} program)
    quillon_exec_word("${QUILLON_INSTALL_DIR_FULL}" ${for_systemd} program_dir)
    file(READ "${QUILLON_TEMPLATE_DIR}/${template}" text)
    string(REPLACE "@TARNWICK_DIR@" "${program_dir}" text "${text}")
    string(REPLACE "@TARNWICK@" "${program}" text "${text}")
    file(WRITE "${QUILLON_STAGING}/${name}" "${text}")
    file(INSTALL "${QUILLON_STAGING}/${name}" DESTINATION "${folder}"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

quillon_write(systemd/quillon.service.in "${prefix}/lib/systemd/system" quillon.service TRUE)
quillon_write(dbus/com.brevant.Tarnwick.service.in "${QUILLON_DATADIR_FULL}/dbus-1/services"
              com.brevant.Tarnwick.service FALSE)
