# What `cmake --install` puts where, and the Debian package that CPack makes
# of it (tools/package.sh): the five programs, hfmbx-users and the three
# controller emulators, the service unit with its runner, the manual pages,
# README.md and an example station.
set(HFMBX_PACKAGE_VERSION 1.0.0)

install(TARGETS hfmbx-pk232 hfmbx-pci3000 hfmbx-esc hfmbx-word hfmbx-tcp hfmbx-users pk232emu escemu wordemu
        RUNTIME DESTINATION bin)
# The service's runner and the default viewer and editor E (on the service's
# PATH only: a program called E does not belong on everyone's).
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/hfmbx-station ${CMAKE_SOURCE_DIR}/tools/e/E
        DESTINATION libexec/hfmbx)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/hfmbx@.service DESTINATION /lib/systemd/system)

# Manual pages, compressed as Debian keeps them; each program's name leads
# to its page.
set(man_gz "")
foreach(page hfmbx.8 hfmbx-users.8 pk232emu.1)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/man/${page} > ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND man_gz ${gz})
endforeach()
add_custom_target(hfmbx_manuals ALL DEPENDS ${man_gz})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/links)
foreach(link hfmbx-pk232.8 hfmbx-pci3000.8 hfmbx-esc.8 hfmbx-word.8 hfmbx-tcp.8)
  file(CREATE_LINK hfmbx.8.gz ${CMAKE_BINARY_DIR}/man/links/${link}.gz SYMBOLIC)
endforeach()
foreach(link escemu.1 wordemu.1)
  file(CREATE_LINK pk232emu.1.gz ${CMAKE_BINARY_DIR}/man/links/${link}.gz SYMBOLIC)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/man/hfmbx.8.gz ${CMAKE_BINARY_DIR}/man/hfmbx-users.8.gz
              ${CMAKE_BINARY_DIR}/man/links/hfmbx-pk232.8.gz
              ${CMAKE_BINARY_DIR}/man/links/hfmbx-pci3000.8.gz
              ${CMAKE_BINARY_DIR}/man/links/hfmbx-esc.8.gz
              ${CMAKE_BINARY_DIR}/man/links/hfmbx-word.8.gz
              ${CMAKE_BINARY_DIR}/man/links/hfmbx-tcp.8.gz
        DESTINATION share/man/man8)
install(FILES ${CMAKE_BINARY_DIR}/man/pk232emu.1.gz ${CMAKE_BINARY_DIR}/man/links/escemu.1.gz
              ${CMAKE_BINARY_DIR}/man/links/wordemu.1.gz
        DESTINATION share/man/man1)

# Documentation: the operator's guide, the package's changelog and
# copyright, and an example station (its ORBE.CNF names every key).
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(hfmbx_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION share/doc/hfmbx)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/station/ORBE.CNF ${CMAKE_SOURCE_DIR}/tools/demo/HELP
              ${CMAKE_SOURCE_DIR}/tools/demo/INFO ${CMAKE_SOURCE_DIR}/tools/demo/HELPWDO
        DESTINATION share/doc/hfmbx/examples/station)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hfmbx)
set(CPACK_PACKAGE_VERSION ${HFMBX_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CONTACT "hfmbx maintainers <maintainers@users.noreply.c-seed-191f6e0d.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # hfmbx_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tmux, adduser")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unattended AMTOR store-and-forward mailbox for HF radio")
# The extended description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An unattended store-and-forward mailbox for amateur-radio HF teleprinter
links (AMTOR ARQ and FEC) with a full-screen operator's console. Four
programs, one per radio controller: hfmbx-pk232 (AEA PK-232 in host mode),
hfmbx-pci3000, hfmbx-esc and hfmbx-word, and hfmbx-tcp for callers over the
network. Callers log in, send, list and
read messages; neighbouring mailboxes forward traffic to each other.

The package brings the service hfmbx@NAME, which keeps the station
/var/lib/hfmbx/NAME running in a tmux session, the user-register tool
hfmbx-users and three controller emulators for trying a station without
a radio.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm
    ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
