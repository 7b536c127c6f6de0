# Writes Pellory's launcher at install time, with the path of the installed program in Exec and
# TryExec. Set by the caller: QUILLON_LAUNCHER_TEMPLATE, QUILLON_LAUNCHER_STAGING,
# QUILLON_INSTALL_DIR, QUILLON_DATADIR; CMAKE_INSTALL_PREFIX comes from cmake --install.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/InstallPaths.cmake")
cmake_path(APPEND QUILLON_INSTALL_DIR_FULL pellory OUTPUT_VARIABLE pellory)
if(pellory MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A launcher cannot name a program in \"${pellory}\"")
endif()

# Exec takes the path as one double-quoted word in which ", `, $ and \ are escaped and % is
# doubled; the value as a whole then escapes every backslash once more. TryExec is a plain string.
string(REPLACE "\\" "\\\\" word "${pellory}")
string(REPLACE "\"" "\\\"" word "${word}")
string(REPLACE "`" "\\`" word "${word}")
string(REPLACE "$" "\\$" word "${word}")
string(REPLACE "%" "%%" word "${word}")
string(REPLACE "\\" "\\\\" exec "\"${word}\"")
string(REPLACE "\\" "\\\\" try_exec "${pellory}")

file(READ "${QUILLON_LAUNCHER_TEMPLATE}" launcher)
string(REPLACE "@PELLORY_EXEC@" "${exec}" launcher "${launcher}")
string(REPLACE "@PELLORY_PATH@" "${try_exec}" launcher "${launcher}")
file(WRITE "${QUILLON_LAUNCHER_STAGING}/com.brevant.Pellory.desktop" "${launcher}")
file(INSTALL "${QUILLON_LAUNCHER_STAGING}/com.brevant.Pellory.desktop"
     DESTINATION "${QUILLON_DATADIR_FULL}/applications")
