# The installed plug-in kit (cmake --install BUILD --prefix P):
#   P/include/quavix-sdk/   the headers, in the repository's folders
#   P/lib/                  the static libraries; the objects every module links
#   P/bin/quavix-host       the host (QUAVIX.EXE in the Windows kit)
#   P/lib/cmake/QuavixPluginSDK/
#                           the package: find_package(QuavixPluginSDK CONFIG)
#   P/share/doc/quavix-sdk/ the README, the licences, the API reference
include(CMakePackageConfigHelpers)

set(QX_SDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuavixPluginSDK)
set(QX_SDK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quavix-sdk)

# The module's layers.
install(DIRECTORY interface pdk framework DESTINATION ${QX_SDK_INCLUDE_DIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(TARGETS quavix_interface quavix_pdk quavix_framework quavix_platform quavix_entry_points
        EXPORT QuavixPluginSDKTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/quavix-sdk-objects
        INCLUDES DESTINATION ${QX_SDK_INCLUDE_DIR})

# The host program, and the host's libraries that a test program acting as
# the host links (the test kit).
set(QX_SDK_HAS_MUSICXML OFF)
set(QX_SDK_HAS_TESTKIT OFF)
if(TARGET quavix-host)
  set_target_properties(quavix-host PROPERTIES EXPORT_NAME quavix-host)
  set(host_libraries quavix_host_support quavix_host_core quavix_host_exports)
  if(TARGET quavix_host_musicxml)
    set(QX_SDK_HAS_MUSICXML ON)
    list(APPEND host_libraries quavix_host_musicxml)
  endif()
  # The test kit's library joins here when it is built; its users find
  # GoogleTest (QuavixPluginSDKConfig.cmake).
  if(TARGET quavix_testkit)
    set(QX_SDK_HAS_TESTKIT ON)
    list(APPEND host_libraries quavix_testkit)
  endif()
  foreach(target IN LISTS host_libraries)
    string(REGEX REPLACE "^quavix_" "" name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  endforeach()
  install(TARGETS quavix-host ${host_libraries}
          EXPORT QuavixPluginSDKTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/quavix-sdk-objects)
  install(DIRECTORY host/api host/document host/plugin host/support host/musicxml
          DESTINATION ${QX_SDK_INCLUDE_DIR}/host FILES_MATCHING PATTERN "*.h")
  if(EXISTS ${PROJECT_SOURCE_DIR}/testkit)
    install(DIRECTORY testkit DESTINATION ${QX_SDK_INCLUDE_DIR} FILES_MATCHING PATTERN "*.h")
  endif()
endif()

# The Windows kit carries the third-party libraries its MusicXML links, as
# the build made them from their sources, with their own packages; the
# native kit finds the system's.
get_property(qx_third_party_prefix GLOBAL PROPERTY QX_THIRD_PARTY_PREFIX)
set(QX_SDK_BUNDLES_THIRD_PARTY OFF)
if(QX_SDK_HAS_MUSICXML AND qx_third_party_prefix)
  set(QX_SDK_BUNDLES_THIRD_PARTY ON)
  install(DIRECTORY ${qx_third_party_prefix}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${qx_third_party_prefix}/lib/ DESTINATION ${CMAKE_INSTALL_LIBDIR} PATTERN pkgconfig EXCLUDE)
endif()

install(EXPORT QuavixPluginSDKTargets NAMESPACE QuavixPluginSDK:: DESTINATION ${QX_SDK_CMAKE_DIR})

configure_package_config_file(cmake/QuavixPluginSDKConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuavixPluginSDKConfig.cmake
  INSTALL_DESTINATION ${QX_SDK_CMAKE_DIR}
  PATH_VARS QX_SDK_INCLUDE_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuavixPluginSDKConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
set(qx_cmake_files cmake/ProjectOptions.cmake cmake/QuavixPlugin.cmake cmake/VersionInfo.rc.in
    cmake/i686-w64-mingw32.cmake)
if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/QuavixTestKit.cmake)
  list(APPEND qx_cmake_files cmake/QuavixTestKit.cmake)
endif()
install(FILES ${PROJECT_BINARY_DIR}/QuavixPluginSDKConfig.cmake ${PROJECT_BINARY_DIR}/QuavixPluginSDKConfigVersion.cmake
        ${qx_cmake_files} DESTINATION ${QX_SDK_CMAKE_DIR})

install(FILES README.md LICENSE DESTINATION ${QX_SDK_DOC_DIR})
