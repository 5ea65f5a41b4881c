// Reaching a plug-in's module as a host does: loading it by path and asking
// its class object for the filter, or creating the filter by its registered
// class; and the module's filter through the one control seam.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <memory>
#include <string>

#include "shell/com_ptr.h"
#include "shell/effect_control.h"
#include "shell/plugin_record.h"
#include "tools/dshow_kit/module_files.h"

namespace velmora::host {

using dshow_kit::Narrow;
using dshow_kit::Widen;
using dshow_kit::WindowsPath;

// The module's file velmora-host uses when none is named: the one in
// VELMORA_<NAME>_DLL, else "<name>.dll" beside it; empty when that does not
// exist.
std::wstring DefaultModule(const PluginRecord& plugin);

struct LoadedFilter {
  ComPtr<IBaseFilter> filter;
  std::wstring from;  // the module's path, or empty for the registered class
  HMODULE module = nullptr;  // the module loaded from that path
};

// While it lives, the loaded module's class (a property page's, say) is
// what COM makes for that class in this process, as if it were registered;
// with no module loaded by path, COM's registration is left to answer.
class PublishedClass {
 public:
  // Throws HostError when the module does not make that class.
  PublishedClass(const LoadedFilter& loaded, const CLSID& clsid);
  ~PublishedClass();
  PublishedClass(const PublishedClass&) = delete;
  PublishedClass& operator=(const PublishedClass&) = delete;

 private:
  DWORD cookie_ = 0;
};

// The plug-in's filter from the module at modulePath, or (modulePath empty)
// from the default module, else from COM's registration. Throws HostError:
// a module that cannot be loaded, one that is not a COM server, one that
// does not make this plug-in's filter, a class that is not registered.
LoadedFilter CreateFilter(const PluginRecord& plugin, const std::wstring& modulePath);

// The registered server of the plug-in's filter class, or empty.
std::wstring RegisteredServer(const PluginRecord& plugin);

// The filter through the control seam; null when it does not answer the
// plug-in's parameter interface.
std::unique_ptr<IEffectControl> ControlFor(const PluginRecord& plugin, IBaseFilter* filter);

}  // namespace velmora::host
