# qx_add_plugin_test: a GoogleTest program that tests plug-in modules.
#
#   qx_add_plugin_test(<name>
#     SOURCES <file>...                the tests
#     PLUGINS <target or file>...)     the modules they load
#
# The program acts as the host: it exports the host functions by name, so
# that a module it loads finds them, and links the test kit (testkit/,
# QuavixPluginSDK::testkit) and GoogleTest's main. On Windows it is named
# QUAVIX.EXE, in a folder of its own, since a module finds its host by that
# name. It is registered with ctest as <name>; each module's file reaches it
# in the environment variable QX_PLUGIN_<module>, where <module> is the
# target's name or the file's name without "lib" and its extension, which
# is what PluginHost::ModulePath takes.

# GoogleTest: the installed package, or (cross-building) Debian's sources,
# built with the cross toolchain.
function(qx_testkit_find_gtest out)
  if(TARGET GTest::gtest_main)
    set(${out} GTest::gtest_main PARENT_SCOPE)
  elseif(TARGET gtest_main)
    set(${out} gtest_main PARENT_SCOPE)
  elseif(CMAKE_CROSSCOMPILING AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(${out} gtest_main PARENT_SCOPE)
  else()
    find_package(GTest REQUIRED)
    set(${out} GTest::gtest_main PARENT_SCOPE)
  endif()
endfunction()

function(qx_add_plugin_test name)
  cmake_parse_arguments(PARSE_ARGV 1 QX "" "" "SOURCES;PLUGINS")
  if(QX_UNPARSED_ARGUMENTS OR NOT QX_SOURCES OR NOT QX_PLUGINS)
    message(FATAL_ERROR "qx_add_plugin_test(${name} SOURCES <file>... PLUGINS <target or file>...)")
  endif()
  qx_testkit_find_gtest(gtest_main)

  add_executable(${name} ${QX_SOURCES})
  # The exported host functions are linked in as objects: nothing in the
  # program calls them, the modules do.
  if(TARGET quavix_host_exports)
    target_link_libraries(${name} PRIVATE quavix_host_exports)
  else()
    target_link_libraries(${name} PRIVATE QuavixPluginSDK::host_exports)
  endif()
  target_link_libraries(${name} PRIVATE QuavixPluginSDK::testkit ${gtest_main})
  qx_host_executable(${name})
  if(WIN32)
    # Its import library too, so that two such programs do not write one file.
    set_target_properties(${name} PROPERTIES OUTPUT_NAME QUAVIX SUFFIX .EXE
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endif()

  set(environment)
  foreach(plugin IN LISTS QX_PLUGINS)
    if(TARGET ${plugin})
      add_dependencies(${name} ${plugin})
      list(APPEND environment "QX_PLUGIN_${plugin}=$<TARGET_FILE:${plugin}>")
    else()
      get_filename_component(file ${plugin} ABSOLUTE)
      get_filename_component(module ${plugin} NAME_WE)
      string(REGEX REPLACE "^lib" "" module ${module})
      list(APPEND environment "QX_PLUGIN_${module}=${file}")
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
