# The API reference (HTML, in <build>/docs/html): the docs target runs
# Doxygen over the public headers, with the README's sections on writing,
# testing and validating a plug-in as its main page, so that the two never
# differ. A warning about the headers' documentation fails the target.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no docs target (scripts/install-deps installs it)")
  return()
endif()

set(QX_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
set(QX_DOCS_PAGES_DIR ${QX_DOCS_OUTPUT}/pages)
set(QX_DOCS_MAIN_PAGE ${QX_DOCS_PAGES_DIR}/WritingAPlugin.md)
set(QX_DOCS_HEADER_DIRS interface pdk framework)
if(EXISTS ${PROJECT_SOURCE_DIR}/testkit)
  list(APPEND QX_DOCS_HEADER_DIRS testkit)
endif()
set(QX_DOCS_INPUT ${QX_DOCS_MAIN_PAGE})
set(QX_DOCS_HEADERS)
foreach(dir IN LISTS QX_DOCS_HEADER_DIRS)
  string(APPEND QX_DOCS_INPUT " ${PROJECT_SOURCE_DIR}/${dir}")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  list(APPEND QX_DOCS_HEADERS ${headers})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QX_DOCS_OUTPUT}/Doxyfile @ONLY)

find_program(QX_PYTHON python3 REQUIRED)
add_custom_command(OUTPUT ${QX_DOCS_MAIN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_DOCS_PAGES_DIR}
  COMMAND ${QX_PYTHON} ${PROJECT_SOURCE_DIR}/docs/readme-pages.py ${PROJECT_SOURCE_DIR}/README.md ${QX_DOCS_MAIN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/readme-pages.py
  COMMENT "Taking the plug-in pages from the README")
add_custom_command(OUTPUT ${QX_DOCS_OUTPUT}/html/index.html
  COMMAND ${DOXYGEN_EXECUTABLE} ${QX_DOCS_OUTPUT}/Doxyfile
  DEPENDS ${QX_DOCS_MAIN_PAGE} ${QX_DOCS_OUTPUT}/Doxyfile ${QX_DOCS_HEADERS}
  WORKING_DIRECTORY ${QX_DOCS_OUTPUT}
  COMMENT "Generating the API reference")
add_custom_target(docs DEPENDS ${QX_DOCS_OUTPUT}/html/index.html)

# The kit carries the reference when it was built.
if(QX_INSTALL_SDK)
  install(DIRECTORY ${QX_DOCS_OUTPUT}/html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quavix-sdk OPTIONAL)
endif()
