/*
 * Obtains a plug-in's DirectShow filter in one of two ways. Either it loads a module file and asks
 * its exported DllGetClassObject for the filter class, or, when no module path is given or found,
 * it goes through COM's registration with CoCreateInstance. CreateFilter picks the route and
 * returns the filter with its path and module handle. PublishedClass can then register another
 * class from that same module with COM for this process, so lookups of that class reach the loaded
 * module. RegisteredServer reads the registered server path, and ControlFor wraps the filter in
 * the control matching the plug-in.
 */
#include "host_module.h"


#include "effects/echorin/echorin_plugin.h"
#include "effects/echorin/win/echorin_parameters.h"
#include "effects/hallmere/hallmere_plugin.h"
#include "effects/hallmere/win/hallmere_parameters.h"
#include "effects/mirellon/mirellon_plugin.h"
#include "effects/mirellon/win/mirellon_parameters.h"
#include "effects/swirlen/swirlen_plugin.h"
#include "effects/swirlen/win/swirlen_parameters.h"
#include "host_error.h"
#include "shell/win/com_effect_control.h"
#include "shell/win/guid.h"
#include "tools/dshow_kit/graph.h"
#include "tools/dshow_kit/module_files.h"

namespace velmora::host {

// GetFileAttributesW fails for a missing file, and the empty result then makes CreateFilter fall
// back to the registered class.
std::wstring DefaultModule(const PluginRecord& plugin) {
  const std::wstring file = dshow_kit::ModuleFile(plugin.descriptor.name);
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES ? file : L"";
}

namespace {

// Formats the filter class as braced GUID text for error messages; 40 wide characters hold the 38
// characters plus the terminator.
std::string ClassText(const PluginRecord& plugin) {
  wchar_t text[40] = {};
  const GUID clsid = win::ToGUID(plugin.filterClass);
  StringFromGUID2(clsid, text, 40);
  return Narrow(text);
}

// Calls the module's exported DllGetClassObject directly, bypassing the registry; a module without
// that export yields E_NOINTERFACE.
HRESULT ClassObject(HMODULE module, const CLSID& clsid, ComPtr<IClassFactory>& factory) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  return get != nullptr ? get(clsid, IID_IClassFactory, factory.PutVoid()) : E_NOINTERFACE;
}

ComPtr<IBaseFilter> FromModule(const PluginRecord& plugin, const std::wstring& path,
                               HMODULE& loaded) {
  const std::string shown = Narrow(path);
  // A module that fails to load throws with the Win32 error code from GetLastError.
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    throw HostError("cannot load " + shown + " (error " + std::to_string(GetLastError()) + ")");
  }
  // Kept loaded for the life of the process, as COM keeps a server it used.
  loaded = module;
  // The export is checked on its own, so a plain DLL gets a clearer message than a failed
  // class-object call would give.
  if (GetProcAddress(module, "DllGetClassObject") == nullptr)
    throw HostError(shown + " is not a COM server module");
  const GUID clsid = win::ToGUID(plugin.filterClass);
  ComPtr<IClassFactory> factory;
  HRESULT hr = ClassObject(module, clsid, factory);
  if (FAILED(hr)) {
    throw HostError(shown + " does not make the " + plugin.descriptor.displayName + " filter " +
                    ClassText(plugin) + " (" + dshow_kit::Hex(hr) + ")");
  }
  ComPtr<IBaseFilter> filter;
  // No outer object is given, so the filter is created unaggregated.
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr)) {
    throw HostError("creating the " + std::string(plugin.descriptor.displayName) +
                    " filter failed (" + dshow_kit::Hex(hr) + ")");
  }
  return filter;
}

}  // namespace

// An explicit modulePath wins; otherwise the default module is tried. Only when neither names a
// file does COM's registration decide.
LoadedFilter CreateFilter(const PluginRecord& plugin, const std::wstring& modulePath) {
  const std::wstring path = modulePath.empty() ? DefaultModule(plugin) : modulePath;
  if (!path.empty()) {
    HMODULE module = nullptr;
    ComPtr<IBaseFilter> filter = FromModule(plugin, path, module);
    return LoadedFilter{filter, path, module};
  }
  ComPtr<IBaseFilter> filter;
  const GUID clsid = win::ToGUID(plugin.filterClass);
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr)) {
    throw HostError(std::string("no ") + plugin.descriptor.name + ".dll beside velmora-host and " +
                    "the " + plugin.descriptor.displayName + " filter " + ClassText(plugin) +
                    " is not registered (" + dshow_kit::Hex(hr) +
                    "); name the module with --module");
  }
  // The module handle stays null here, which tells PublishedClass there is no loaded module to
  // publish from.
  return LoadedFilter{filter, L""};
}

// With no module loaded by path, nothing is registered and cookie_ stays 0, so the destructor
// revokes nothing.
PublishedClass::PublishedClass(const LoadedFilter& loaded, const CLSID& clsid) {
  if (loaded.module == nullptr) return;
  ComPtr<IClassFactory> factory;
  HRESULT hr = ClassObject(loaded.module, clsid, factory);
  if (SUCCEEDED(hr)) {
    // REGCLS_MULTIPLEUSE lets every later in-process creation of clsid reach this factory until it
    // is revoked.
    hr = CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                               &cookie_);
  }
  if (FAILED(hr)) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    // The class-not-available code gets no hex suffix; any other failure code is appended.
    throw HostError(Narrow(loaded.from) + " does not make the class " + Narrow(text) +
                    " its filter names" +
                    (hr == CLASS_E_CLASSNOTAVAILABLE ? std::string()
                                                     : " (" + dshow_kit::Hex(hr) + ")"));
  }
}

PublishedClass::~PublishedClass() {
  if (cookie_ != 0) CoRevokeClassObject(cookie_);
}

// Reads the default value under HKEY_CLASSES_ROOT\CLSID\{class}\InprocServer32; any failure,
// including a missing key, gives an empty string.
std::wstring RegisteredServer(const PluginRecord& plugin) {
  wchar_t clsid[40] = {};
  StringFromGUID2(win::ToGUID(plugin.filterClass), clsid, 40);
  const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
  wchar_t server[MAX_PATH * 2] = {};
  // The size is in bytes and leaves one wide character free, so the buffer stays terminated.
  DWORD bytes = sizeof server - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, server,
                   &bytes) != ERROR_SUCCESS) {
    return L"";
  }
  return server;
}

// Plug-ins that keep their parameters in the engine share one control. The rest are matched by the
// identity of their plug-in record, so only those exact records get a FieldPairControl; any other
// record yields null.
std::unique_ptr<IEffectControl> ControlFor(const PluginRecord& plugin, IBaseFilter* filter) {
  using win::FieldPairControl;
  if (plugin.KeepsParametersInEngine()) return win::EngineParametersControl::Create(plugin, filter);
  if (&plugin == &echorin::Plugin())
    return FieldPairControl<IEchorinParameters>::Create(plugin, filter);
  if (&plugin == &hallmere::Plugin()) {
    return FieldPairControl<IHallmereParameters>::Create(plugin, filter);
  }
  if (&plugin == &swirlen::Plugin())
    return FieldPairControl<ISwirlenParameters>::Create(plugin, filter);
  if (&plugin == &mirellon::Plugin()) {
    return FieldPairControl<IMirellonParameters>::Create(plugin, filter);
  }
  return nullptr;
}

}  // namespace velmora::host
