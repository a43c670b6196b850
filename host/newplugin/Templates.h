// The files of a new plug-in project, as they are in host/newplugin/templates,
// built into the program (EmbedTemplates.cmake).
#pragma once

#include <cstddef>
#include <span>

namespace host::newplugin {

struct TemplateFile {
  const char* path;  // in the project, '/' between folders
  const unsigned char* bytes;
  std::size_t size;
  bool executable;
};

std::span<const TemplateFile> TemplateFiles();

}  // namespace host::newplugin
