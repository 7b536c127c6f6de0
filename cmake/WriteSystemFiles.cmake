# Runs at install time (see InstallSystemFiles.cmake). Set by the caller: QUILLON_TEMPLATE_DIR,
# QUILLON_STAGING, QUILLON_INSTALL_DIR, QUILLON_DATADIR; CMAKE_INSTALL_PREFIX and DESTDIR come
# from cmake --install. The templates are the ones tarnwick fills itself, with the same quoting.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
foreach(variable QUILLON_INSTALL_DIR QUILLON_DATADIR)
    if(IS_ABSOLUTE "${${variable}}")
        set(${variable}_FULL "${${variable}}")
    else()
        set(${variable}_FULL "${prefix}/${${variable}}")
    endif()
    cmake_path(NORMAL_PATH ${variable}_FULL)
    string(REGEX REPLACE "(.)/$" "\\1" ${variable}_FULL "${${variable}_FULL}")
endforeach()
set(tarnwick "${QUILLON_INSTALL_DIR_FULL}/tarnwick")
if(tarnwick MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A unit cannot name a program in \"${tarnwick}\"")
endif()

# One double-quoted word with " and \ escaped, as the unit and the bus read it.
function(quillon_quote path out)
    string(REPLACE "\\" "\\\\" word "${path}")
    string(REPLACE "\"" "\\\"" word "${word}")
    set(${out} "\"${word}\"" PARENT_SCOPE)
endfunction()

# template, target folder, name, whether systemd reads it. systemd cannot run a path holding a
# quote or a backslash however it is quoted (control characters are refused above), and
# expands % everywhere.
function(quillon_write template folder name for_systemd)
    quillon_quote("${tarnwick}" program)
    quillon_quote("${QUILLON_INSTALL_DIR_FULL}" program_dir)
    if(for_systemd)
        if(tarnwick MATCHES "[\"'\\\\]")
            message(FATAL_ERROR "A systemd unit cannot run \"${tarnwick}\"")
        endif()
        string(REPLACE "%" "%%" program "${program}")
        string(REPLACE "%" "%%" program_dir "${program_dir}")
    endif()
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
