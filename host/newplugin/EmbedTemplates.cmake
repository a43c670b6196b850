# Writes OUTPUT, a C++ source holding the template files as byte arrays, so
# that the generator needs no data files when it runs. Run as a script:
#   cmake -DSOURCE_DIR=<templates> -DOUTPUT=<file.cpp> -DFILES=<list> -P EmbedTemplates.cmake
# FILES holds items separated by commas, each "<file in SOURCE_DIR>|<path
# in the project>|<0 or 1: executable>".
string(REPLACE "," ";" FILES "${FILES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(item IN LISTS FILES)
  string(REPLACE "|" ";" fields "${item}")
  list(GET fields 0 source)
  list(GET fields 1 destination)
  list(GET fields 2 executable)
  file(READ "${SOURCE_DIR}/${source}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND rows "    {\"${destination}\", kFile${index}, ${size}, ${executable}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Generated from host/newplugin/templates by EmbedTemplates.cmake; do not edit.
#include \"host/newplugin/Templates.h\"

namespace host::newplugin {
namespace {

${arrays}
const TemplateFile kFiles[] = {
${rows}};

}  // namespace

std::span<const TemplateFile> TemplateFiles() { return kFiles; }

}  // namespace host::newplugin
")
# Rewritten only when it changes, so that nothing rebuilds for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" before)
  if(before STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
