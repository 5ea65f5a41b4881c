// The four exports and the entry point of a module, over its class table.
// Compiled into each module (not into the shared library), so the linker
// always takes this DllMain rather than the runtime's default one.
#include <windows.h>

#include "shell/win/module.h"
#include "shell/win/registration.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      velmora::win::SetModuleInstance(instance);
#if VELMORA_MODULE_LOADS_COMMON_CONTROLS
      // The dialog pages' trackbars need the common-controls library.
      return velmora::win::LoadCommonControls() ? TRUE : FALSE;
#else
      break;
#endif
    case DLL_PROCESS_DETACH:
#if VELMORA_MODULE_LOADS_COMMON_CONTROLS
      // At process exit the library goes away with everything else.
      if (reserved == nullptr) velmora::win::FreeCommonControls();
#else
      (void)reserved;
#endif
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return velmora::win::GetClassObject(velmora::win::ModuleClasses(), clsid, iid, object);
}

STDAPI DllCanUnloadNow() {
  return velmora::win::CanUnloadNow();
}

STDAPI DllRegisterServer() {
  return velmora::win::RegisterServer(velmora::win::ModuleClasses());
}

STDAPI DllUnregisterServer() {
  return velmora::win::UnregisterServer(velmora::win::ModuleClasses());
}

}  // extern "C"
