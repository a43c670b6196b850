# Warnings, sanitizers and host-executable settings shared by every target.

function(qx_project_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations)
  if(QX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QX_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # What links the sanitized code (a plug-in or a test program against a
    # kit built with the sanitizers) links their runtime too.
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# Code that goes into a plug-in module: nothing of it is visible outside the
# module but the entry points.
# In optimised builds the module is optimised across its files (link-time
# optimisation), so that the framework's small calls between classes inline.
# Not with the Windows cross toolchain: its linker reports the inline
# functions that both optimised and plain objects define (the unit tests
# link both) as defined twice.
# The answer is kept as a global property, so that a module defined in any
# directory (a plug-in project's own, below or above this one) sees it.
include(CheckIPOSupported)
get_property(qx_ipo_known GLOBAL PROPERTY QX_IPO_SUPPORTED SET)
if(NOT qx_ipo_known)
  if(WIN32)
    set(qx_ipo NO)
  else()
    check_ipo_supported(RESULT qx_ipo OUTPUT qx_ipo_error LANGUAGES CXX)
  endif()
  set_property(GLOBAL PROPERTY QX_IPO_SUPPORTED ${qx_ipo})
endif()
function(qx_module_library target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  get_property(ipo GLOBAL PROPERTY QX_IPO_SUPPORTED)
  if(ipo)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    # Libraries of the installed kit also carry plain code, so that a
    # plug-in built without link-time optimisation links them too.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-ffat-lto-objects>)
    endif()
  endif()
  qx_project_options(${target})
endfunction()

# An executable that acts as a host: it exports the FX_ functions by name.
function(qx_host_executable target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON CXX_VISIBILITY_PRESET hidden)
  if(WIN32)
    # Undecorated export names, as the host program has them.
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  endif()
endfunction()

# CLI11 is header-only. The cross compiler does not search the build
# machine's /usr/include, so it gets a folder holding only CLI11's headers.
function(qx_use_cli11 target)
  if(CMAKE_CROSSCOMPILING)
    set(dir ${CMAKE_BINARY_DIR}/third-party-include)
    if(NOT EXISTS ${dir}/CLI)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK /usr/include/CLI ${dir}/CLI SYMBOLIC)
    endif()
    target_include_directories(${target} SYSTEM PRIVATE ${dir})
  else()
    find_package(CLI11 CONFIG REQUIRED)
    target_link_libraries(${target} PRIVATE CLI11::CLI11)
  endif()
endfunction()
