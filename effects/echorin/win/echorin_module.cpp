// Echorin's module: its class table and the four server exports.
#include <windows.h>

#include <array>

#include "effects/echorin/win/echorin_filter.h"
#include "effects/echorin/win/echorin_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace {

using velmora::win::ClassEntry;

const std::array<ClassEntry, 1> kClasses = {{
    {&CLSID_EchorinFilter, L"Velmora Echorin", velmora::echorin::CreateEchorinFilter,
     &velmora::win::kAudioTransformRegistration},
}};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      velmora::win::SetModuleInstance(instance);
      return velmora::win::LoadCommonControls() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      // At process exit the library goes away with everything else.
      if (reserved == nullptr) velmora::win::FreeCommonControls();
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return velmora::win::GetClassObject(kClasses, clsid, iid, object);
}

STDAPI DllCanUnloadNow() {
  return velmora::win::CanUnloadNow();
}

STDAPI DllRegisterServer() {
  return velmora::win::RegisterServer(kClasses);
}

STDAPI DllUnregisterServer() {
  return velmora::win::UnregisterServer(kClasses);
}

}  // extern "C"
