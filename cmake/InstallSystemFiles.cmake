# What systemd and the buses read, for an installation under a system prefix (component
# "quillon"): the service unit, the system bus policy and the session bus activation file.
# The unit and the activation file name the installed tarnwick, so they are written when the
# prefix is known:
#   <prefix>/lib/systemd/system/quillon.service
#   <prefix>/share/dbus-1/system.d/com.brevant.Tarnwick.conf
#   <prefix>/share/dbus-1/services/com.brevant.Tarnwick.service
# tarnwick -Install writes its own unit and policy under /etc instead; these serve a package.
install(FILES ${PROJECT_SOURCE_DIR}/assets/dbus/com.brevant.Tarnwick.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/system.d COMPONENT quillon)
install(CODE "
    set(QUILLON_TEMPLATE_DIR \"${PROJECT_SOURCE_DIR}/assets\")
    set(QUILLON_STAGING \"${PROJECT_BINARY_DIR}/system-files\")
    set(QUILLON_INSTALL_DIR \"${QUILLON_INSTALL_DIR}\")
    set(QUILLON_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/WriteSystemFiles.cmake\")" COMPONENT quillon)
install(FILES ${PROJECT_SOURCE_DIR}/assets/systemd/quillon.sysusers
        DESTINATION lib/sysusers.d RENAME quillon.conf COMPONENT quillon)
