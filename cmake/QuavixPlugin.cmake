# qx_add_plugin: builds a plug-in module from the framework.
#
#   qx_add_plugin(<name>
#     [SOURCES <file>...]        the plug-in's own sources
#     [LIBRARIES <target>...]    libraries of the plug-in's own code
#     [ENTRY_POINTS <name>...]   only for a module that defines its entry
#                                points itself: the ones it exports
#     [PRODUCT <text>]           the Windows version resource: the product
#     [DESCRIPTION <text>]       and file description (default: the
#     [VERSION <x.y.z>])         project's name, description and version)
#
# Without ENTRY_POINTS the framework's six entry points serve the command
# that the plug-in defines as kPluginCommand (framework/plugin/PluginCommand.h).
# The module exports exactly its entry points, with undecorated names on
# Windows, and carries its C and C++ runtimes there, so the host loads it on
# its own. The export list lands in the target property QX_EXPORT_LIST, a
# file with one name a line. A module links with every symbol defined: a
# command the module lacks (kPluginCommand misspelt, or hidden in an
# anonymous namespace) fails the link, not the host's load.
#
# The function is called from any directory of any project, so what it needs
# is found from this file's place or kept in global properties, never in the
# variables of the directory that included this file.

# The table of entry points: interface/ of the repository this file is in; the
# installed package names its own copy before it includes this file.
get_property(qx_table_known GLOBAL PROPERTY QX_ENTRY_POINT_TABLE SET)
if(NOT qx_table_known)
  set_property(GLOBAL PROPERTY QX_ENTRY_POINT_TABLE ${CMAKE_CURRENT_LIST_DIR}/../interface/EntryPoints.def)
endif()

# The entry points of interface/EntryPoints.def as "name@bytes" items.
function(qx_read_entry_points out)
  get_property(table GLOBAL PROPERTY QX_ENTRY_POINT_TABLE)
  file(STRINGS ${table} rows REGEX "^QX_ENTRY_POINT\\(")
  set(entries)
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^QX_ENTRY_POINT\\(([A-Za-z0-9_]+),.*, ([0-9]+)\\)$")
      message(FATAL_ERROR "EntryPoints.def: cannot read the row: ${row}")
    endif()
    list(APPEND entries "${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
  endforeach()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

function(qx_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 QX "" "PRODUCT;DESCRIPTION;VERSION" "SOURCES;LIBRARIES;ENTRY_POINTS")
  if(QX_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qx_add_plugin(${name}): unknown arguments ${QX_UNPARSED_ARGUMENTS}")
  endif()
  get_property(table GLOBAL PROPERTY QX_ENTRY_POINT_TABLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  qx_read_entry_points(table)

  # The exports: every entry point, or the ones named.
  set(exports)
  foreach(item IN LISTS table)
    string(REGEX REPLACE "@.*" "" entry ${item})
    if(NOT QX_ENTRY_POINTS OR entry IN_LIST QX_ENTRY_POINTS)
      list(APPEND exports ${item})
    endif()
  endforeach()
  foreach(entry IN LISTS QX_ENTRY_POINTS)
    if(NOT "${exports}" MATCHES "(^|;)${entry}@")
      message(FATAL_ERROR "qx_add_plugin(${name}): ${entry} is not an entry point")
    endif()
  endforeach()

  # Object libraries linked directly bring their objects along.
  add_library(${name} SHARED ${QX_SOURCES})
  if(NOT QX_ENTRY_POINTS)
    target_link_libraries(${name} PRIVATE QuavixPluginSDK::entry_points)
  endif()
  target_link_libraries(${name} PRIVATE ${QX_LIBRARIES} QuavixPluginSDK::framework QuavixPluginSDK::platform)
  qx_module_library(${name})

  # The export lists, written from the one table.
  set(dir ${CMAKE_BINARY_DIR}/exports)
  set(names "")
  set(def "LIBRARY ${name}.dll\nEXPORTS\n")
  set(map "{\n  global:\n")
  foreach(item IN LISTS exports)
    string(REGEX REPLACE "@.*" "" entry ${item})
    string(APPEND names "${entry}\n")
    string(APPEND def "  ${entry} = ${item}\n")
    string(APPEND map "    ${entry};\n")
  endforeach()
  string(APPEND map "  local: *;\n};\n")
  file(GENERATE OUTPUT ${dir}/${name}.exports CONTENT "${names}")
  set_target_properties(${name} PROPERTIES QX_EXPORT_LIST ${dir}/${name}.exports)

  if(WIN32)
    file(GENERATE OUTPUT ${dir}/${name}.def CONTENT "${def}")
    set_source_files_properties(${dir}/${name}.def PROPERTIES GENERATED TRUE)
    target_sources(${name} PRIVATE ${dir}/${name}.def)
    set_target_properties(${name} PROPERTIES PREFIX "")
    # The host loads the DLL on its own: no runtime DLLs beyond the system's.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    qx_add_version_resource(${name} "${QX_PRODUCT}" "${QX_DESCRIPTION}" "${QX_VERSION}")
  else()
    file(GENERATE OUTPUT ${dir}/${name}.map CONTENT "${map}")
    # -Bsymbolic: the module's own FX_ wrappers are never interposed by the
    # host's FX_ functions of the same names.
    target_link_options(${name} PRIVATE -Wl,--version-script=${dir}/${name}.map -Wl,-Bsymbolic)
    # The Windows linker refuses undefined symbols in a DLL by itself. The
    # sanitizers of clang leave their runtime's symbols to the executable.
    if(NOT (QX_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${dir}/${name}.map)
  endif()
endfunction()

# Sets out to the first argument after it that is not empty (read by index,
# so that a text holding a semicolon stays whole).
function(qx_first_given out)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 1 ${last})
    if(NOT "${ARGV${i}}" STREQUAL "")
      set(${out} "${ARGV${i}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# A Windows version resource for a module or a program: what the file's
# properties show. Empty arguments take the calling project's name,
# description and version.
function(qx_add_version_resource target product description version)
  qx_first_given(product "${product}" "${PROJECT_NAME}")
  qx_first_given(description "${description}" "${PROJECT_DESCRIPTION}" "${product}")
  qx_first_given(version "${version}" "${PROJECT_VERSION}" 0.0.0)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "${target}: the version \"${version}\" is not numbers with dots (x.y.z)")
  endif()
  set(QX_RC_VERSION_TEXT ${version})
  # Four numbers, the missing ones 0.
  string(REPLACE "." ";" QX_RC_VERSION_NUMBERS ${version})
  list(LENGTH QX_RC_VERSION_NUMBERS count)
  while(count LESS 4)
    list(APPEND QX_RC_VERSION_NUMBERS 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN QX_RC_VERSION_NUMBERS "," QX_RC_VERSION_NUMBERS)
  # In a resource script a quote inside a text is doubled, a backslash escaped.
  foreach(text product description)
    string(REPLACE "\\" "\\\\" ${text} "${${text}}")
    string(REPLACE "\"" "\"\"" ${text} "${${text}}")
  endforeach()
  set(QX_RC_PRODUCT "${product}")
  set(QX_RC_DESCRIPTION "${description}")
  set(QX_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  set(QX_RC_INTERNAL_NAME "${target}")
  set(file_type 0x2L)  # VFT_DLL
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type 0x1L)  # VFT_APP
  endif()
  set(QX_RC_FILE_TYPE ${file_type})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionInfo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc
       INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc.in)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
endfunction()
