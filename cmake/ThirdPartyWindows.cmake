# The host's third-party libraries for the Windows cross build. Debian ships
# no pugixml or libzip for the cross compiler, so they are built here, once
# per build folder, from the Debian sources scripts/install-deps fetched
# (cmake/third-party-sources.txt pins their versions), and installed into
# the build folder. They come out under the names the native build uses:
# pugixml::pugixml and libzip::zip, static, with zlib linked in from
# Debian's libz-mingw-w64-dev.
#
# They are built while configuring, not as targets of this project: their
# own build files stay in their own folder, and none of their targets,
# tests or install rules joins ours.

set(QX_THIRD_PARTY_SOURCES "${PROJECT_SOURCE_DIR}/.deps/src"
    CACHE PATH "Where scripts/install-deps unpacked the third-party sources")
set(QX_THIRD_PARTY_PREFIX "${CMAKE_BINARY_DIR}/third-party")
# The installed Windows kit carries them (cmake/SdkInstall.cmake).
set_property(GLOBAL PROPERTY QX_THIRD_PARTY_PREFIX "${QX_THIRD_PARTY_PREFIX}")

# A static zlib: the programs stand alone, with no zlib1.dll beside them.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED GLOBAL)

set(qx_third_party_common_args
  -G "${CMAKE_GENERATOR}"
  "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_INSTALL_PREFIX=${QX_THIRD_PARTY_PREFIX}"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_TESTING=OFF)
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER)
    list(APPEND qx_third_party_common_args "-DCMAKE_${lang}_COMPILER_LAUNCHER=${CMAKE_${lang}_COMPILER_LAUNCHER}")
  endif()
endforeach()

set(qx_third_party_args_pugixml -DPUGIXML_BUILD_TESTS=OFF)
set(qx_third_party_args_libzip
  "-DZLIB_LIBRARY=${ZLIB_LIBRARIES}" "-DZLIB_INCLUDE_DIR=${ZLIB_INCLUDE_DIRS}"
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
  -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)

# Runs one step of a third-party build; its output goes to a log that a
# failure names.
function(qx_third_party_step package step log)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_FILE ${log} ERROR_FILE ${log}.err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building ${package} for Windows failed at its ${step} step (${result}); "
                        "see ${log} and ${log}.err")
  endif()
endfunction()

# Configures, builds and installs one package, unless the same version was
# installed with the same arguments before.
function(qx_third_party_build package version folder)
  set(source "${QX_THIRD_PARTY_SOURCES}/${folder}")
  if(NOT EXISTS "${source}/CMakeLists.txt" OR NOT EXISTS "${QX_THIRD_PARTY_SOURCES}/${package}_${version}.dsc")
    message(FATAL_ERROR "The Windows build needs the Debian source of ${package} ${version} in ${source}; "
                        "scripts/install-deps fetches it")
  endif()
  set(args ${qx_third_party_common_args} ${qx_third_party_args_${package}})
  set(stamp "${QX_THIRD_PARTY_PREFIX}/${package}.stamp")
  set(wanted "${package} ${version} ${args}")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" built)
    if(built STREQUAL wanted)
      return()
    endif()
  endif()
  message(STATUS "Building ${package} ${version} for Windows from ${source}")
  set(build "${QX_THIRD_PARTY_PREFIX}/build/${package}")
  file(REMOVE_RECURSE "${build}")
  file(MAKE_DIRECTORY "${build}")
  qx_third_party_step(${package} configure "${build}/configure.log" ${CMAKE_COMMAND} -S "${source}" -B "${build}" ${args})
  qx_third_party_step(${package} build "${build}/build.log" ${CMAKE_COMMAND} --build "${build}" --parallel 2)
  qx_third_party_step(${package} install "${build}/install.log" ${CMAKE_COMMAND} --install "${build}")
  file(WRITE "${stamp}" "${wanted}")
endfunction()

file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/third-party-sources.txt" qx_third_party_lines REGEX "^[^#]")
foreach(line ${qx_third_party_lines})
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 package)
  list(GET fields 1 version)
  list(GET fields 2 folder)
  qx_third_party_build(${package} ${version} ${folder})
  # The upstream version is the Debian one without its revision.
  string(REGEX REPLACE "-[^-]*$" "" upstream_version "${version}")
  find_package(${package} ${upstream_version} EXACT CONFIG REQUIRED GLOBAL PATHS "${QX_THIRD_PARTY_PREFIX}"
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endforeach()
