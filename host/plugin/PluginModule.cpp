/*
 * Loads a plug-in library with LoadLibraryA or dlopen and fills entry_ through Resolve, one
 * pointer per line of EntryPoints.def. Unload closes the library again. One file-level observer,
 * set by SetPluginObserver and not owned, hears of the load, of each call a CallGuard wraps and of
 * the unload. ThrowEscaped turns exceptions that leave the module into PluginError.
 */
#include "host/plugin/PluginModule.h"

#include <filesystem>
#include <new>

#include "host/support/ProgramPath.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace host {
namespace {

std::string LastLoadError() {
#if defined(_WIN32)
  return "Windows error " + std::to_string(::GetLastError());
#else
  const char* message = ::dlerror();
  // dlerror gives null when nothing has failed since its last call.
  return message ? message : "unknown error";
#endif
}

template <typename Function>
void Assign(Function& target, void* address) {
  // The pointer type comes from the member, so each X-macro line needs no cast of its own.
  target = reinterpret_cast<Function>(address);
}

PluginObserver* observer = nullptr;

}  // namespace

void SetPluginObserver(PluginObserver* newObserver) { observer = newObserver; }

PluginModule::CallGuard::CallGuard(const char* name) : name_(name) {
  if (observer != nullptr) observer->Entering(name_);
}

PluginModule::CallGuard::~CallGuard() {
  if (observer != nullptr) observer->Returned(name_);
}

void PluginModule::ThrowEscaped(const char* entryPoint) const {
  const std::string where = "the plug-in let an exception out of " + std::string(entryPoint);
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch block.
    // bad_alloc is caught before std::exception, since it derives from it and the general handler
    // would otherwise take it.
    throw;
  } catch (const std::bad_alloc&) {
    throw PluginError(where + ": it ran out of memory (std::bad_alloc)");
  } catch (const std::exception& error) {
    throw PluginError(where + ": " + error.what());
  } catch (...) {
    throw PluginError(where + " (not a std::exception)");
  }
}

PluginModule::PluginModule(const std::string& path) : path_(path) {
  std::error_code ignored;
  // A path that cannot be checked counts as not found, since the error is ignored.
  if (!std::filesystem::is_regular_file(path, ignored)) {
    throw PluginError("plug-in module not found: " + path);
  }
  // An explicit path, so the loader does not search its library path.
  const std::string absolute = std::filesystem::absolute(path, ignored).string();
  {
    // The block ends the guard as soon as loading returns, before the null check and before
    // resolving.
    CallGuard loading("load");  // the module's static constructors run now
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(::LoadLibraryA(absolute.c_str()));
#else
    handle_ = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  if (handle_ == nullptr) {
    throw PluginError("cannot load plug-in module " + path + ": " + LastLoadError());
  }
  try {
    // In the order of the entry point table, so the first one missing is
    // the one named.
#define QX_ENTRY_POINT(Name, Result, Params, Bytes) Assign(entry_.Name, Resolve(#Name));
#include "interface/EntryPoints.def"
  } catch (...) {
    // A throwing constructor runs no destructor, so the library is closed here.
    Unload();
    throw;
  }
}

PluginModule::~PluginModule() { Unload(); }

void PluginModule::Unload() {
  // A second call returns here.
  if (handle_ == nullptr) return;
  CallGuard unloading("unload");  // and its static destructors now
#if defined(_WIN32)
  ::FreeLibrary(static_cast<HMODULE>(handle_));
#else
  ::dlclose(handle_);
#endif
  handle_ = nullptr;
}

void* PluginModule::Resolve(const char* name) {
#if defined(_WIN32)
  void* address = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  void* address = ::dlsym(handle_, name);
#endif
  if (address == nullptr) {
    throw PluginError("plug-in module " + path_ + " does not export the entry point " + name);
  }
  return address;
}

std::string DefaultPluginPath() {
#if defined(_WIN32)
  constexpr const char* kModule = "drop2nds.dll";
#else
  constexpr const char* kModule = "libdrop2nds.so";
#endif
  const std::filesystem::path program = support::ProgramPath();
  // Without the program's path the bare file name is tried, which the constructor then makes
  // absolute against the working directory.
  if (program.empty()) return kModule;
  return (program.parent_path() / kModule).string();
}

}  // namespace host
