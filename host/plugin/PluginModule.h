// A plug-in module loaded from a file, with its six entry points resolved.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "interface/EntryPoints.h"
#include "interface/HostRecords.h"

namespace host {

// A module that cannot be loaded, lacks an entry point, or lets an
// exception out of one.
class PluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Told when the module's code starts running and when it returns to the
// host: at load (its static constructors), in each entry point, at unload.
// A supervised worker reports it, so that the supervisor can say what the
// plug-in was doing when its process ended. Nothing is told when no
// observer is set.
class PluginObserver {
 public:
  virtual ~PluginObserver() = default;
  virtual void Entering(const char* what) = 0;  // "load", an entry point's name, "unload"
  virtual void Returned(const char* what) = 0;
};
void SetPluginObserver(PluginObserver* observer);

class PluginModule {
 public:
  // Loads the module file and resolves all six entry points; throws
  // PluginError naming the file and the missing entry point.
  explicit PluginModule(const std::string& path);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const std::string& Path() const { return path_; }

  // Each calls its entry point. An exception the module lets out of one is
  // a PluginError that names it.
  std::uint32_t Version(std::uint32_t hostVersion) const {
    return Call("QuavixExtensionVersion", [&] { return entry_.QuavixExtensionVersion(hostVersion); });
  }
  std::int32_t Init(std::uint32_t* flags) const {
    return Call("QuavixExtensionInit", [&] { return entry_.QuavixExtensionInit(0, flags); });
  }
  std::int32_t Enumerate(std::int32_t index, EMENUITEM* item) const {
    return Call("QuavixExtensionEnumerate", [&] { return entry_.QuavixExtensionEnumerate(0, index, item); });
  }
  std::int32_t Invoke(EREGION* region) const {
    return Call("QuavixExtensionInvoke", [&] { return entry_.QuavixExtensionInvoke(0, 0, region, 0); });
  }
  void Terminate() const {
    Call("QuavixExtensionTerminate", [&] {
      entry_.QuavixExtensionTerminate(0);
      return 0;
    });
  }
  std::int32_t GetMenuStatus() const {
    return Call("QuavixExtensionGetMenuStatus", [&] { return entry_.QuavixExtensionGetMenuStatus(0); });
  }

 private:
  template <typename Entry>
  std::invoke_result_t<Entry> Call(const char* name, Entry entry) const {
    CallGuard guard(name);
    try {
      return entry();
    } catch (...) {
      ThrowEscaped(name);
    }
  }
  // Tells the observer, if any, for the length of a call into the module.
  class CallGuard {
   public:
    explicit CallGuard(const char* name);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

   private:
    const char* name_;
  };
  // Throws the PluginError for the exception being handled.
  [[noreturn]] void ThrowEscaped(const char* entryPoint) const;

  void* Resolve(const char* name);
  void Unload();

  std::string path_;
  void* handle_ = nullptr;
  // One member per entry point, named as it is exported.
  struct EntryPoints {
#define QX_ENTRY_POINT(Name, Result, Params, Bytes) quavix::entry::Name Name = nullptr;
#include "interface/EntryPoints.def"
  };
  EntryPoints entry_;
};

// The Drop 2nds module built beside the running executable.
std::string DefaultPluginPath();

}  // namespace host
