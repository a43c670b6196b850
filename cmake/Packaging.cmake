# The release archives (scripts/package builds both into build/packages/):
#   Linux:   quavix-sdk-<version>-linux-<arch>.tar.gz, the installed kit
#   Windows: quavix-sdk-<version>-win32.zip, the Windows kit with
#            drop2nds.dll beside QUAVIX.EXE in bin/
# Each carries the README and the licences in share/doc/quavix-sdk/; the
# Windows one the licences of what its programs and modules link
# statically too (the C and C++ runtimes, the thread library, and the
# MusicXML libraries when the host reads MusicXML). The test framework is
# not shipped.
set(QX_SDK_LICENSE_DIR ${CMAKE_INSTALL_DATADIR}/doc/quavix-sdk/licenses)

if(WIN32)
  install(TARGETS drop2nds LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # NAME=FILE: the licence of a library linked into the Windows programs.
  # The build of the third-party libraries may add its own beforehand.
  list(APPEND QX_THIRD_PARTY_LICENSES
       gcc-runtime=/usr/share/doc/gcc-mingw-w64-base/copyright
       mingw-w64-runtime=/usr/share/doc/mingw-w64-i686-dev/copyright)
  if(TARGET quavix_host_musicxml)
    file(GLOB pugixml_licence ${PROJECT_SOURCE_DIR}/.deps/src/pugixml-*/LICENSE.md)
    file(GLOB libzip_licence ${PROJECT_SOURCE_DIR}/.deps/src/libzip-*/LICENSE)
    list(APPEND QX_THIRD_PARTY_LICENSES pugixml=${pugixml_licence} libzip=${libzip_licence}
         zlib=/usr/share/doc/libz-mingw-w64-dev/copyright)
  endif()
  foreach(pair IN LISTS QX_THIRD_PARTY_LICENSES)
    string(REGEX MATCH "^([^=]+)=(.*)$" matched "${pair}")
    if(NOT CMAKE_MATCH_2 OR NOT EXISTS "${CMAKE_MATCH_2}")
      message(FATAL_ERROR "the licence of ${CMAKE_MATCH_1} is missing (${CMAKE_MATCH_2}): the Windows archive "
                          "ships what it links")
    endif()
    install(FILES ${CMAKE_MATCH_2} DESTINATION ${QX_SDK_LICENSE_DIR} RENAME ${CMAKE_MATCH_1}.txt)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "linux-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()

set(CPACK_PACKAGE_NAME quavix-sdk)
set(CPACK_PACKAGE_VENDOR "the Drop 2nds authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}; the kit to build and test plug-ins")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/packages)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
