# Included at install time: QUILLON_INSTALL_DIR_FULL and QUILLON_DATADIR_FULL, the absolute,
# normalised forms of QUILLON_INSTALL_DIR and QUILLON_DATADIR (relative ones are under
# CMAKE_INSTALL_PREFIX), without a trailing slash; and prefix, the absolute prefix. What the
# desktop, systemd and the bus start must be named by an absolute path.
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

# PATH as the program of an Exec= line: one double-quoted word with " and \ escaped, as the bus
# reads it. For systemd (FOR_SYSTEMD true) also with % doubled, since it expands specifiers
# everywhere; a path holding a quote, a backslash or a control character is refused, which
# systemd cannot run however it is quoted.
function(quillon_exec_word path for_systemd out)
    if(path MATCHES "[\n\r\t]" OR (for_systemd AND path MATCHES "[\"'\\\\]"))
        message(FATAL_ERROR "A service file cannot run \"${path}\"")
    endif()
    string(REPLACE "\\" "\\\\" word "${path}")
    string(REPLACE "\"" "\\\"" word "${word}")
    if(for_systemd)
        string(REPLACE "%" "%%" word "${word}")
    endif()
    set(${out} "\"${word}\"" PARENT_SCOPE)
endfunction()
