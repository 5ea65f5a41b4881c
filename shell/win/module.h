// The in-process server plumbing every module shares: the work behind its
// four exports over its class table, its instance handle, and the loading of
// the common-controls library at start. The entry points themselves are in
// module_exports.cpp, compiled into every module by velmora_add_module.
#pragma once

#include <windows.h>

#include <span>

#include "class_table.h"

namespace velmora::win {

// The class table of the module being built. Each module defines it once;
// DllGetClassObject and the registration functions serve these classes.
std::span<const ClassEntry> ModuleClasses();

// DllMain records the module's handle at process attach.
void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

HRESULT GetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                       void** object);
// S_OK when no object of the module is alive and no server lock is held.
HRESULT CanUnloadNow();

// Loads "comctl32.dll" for the dialog pages' controls. On failure the
// system's message for the error is shown and false returned, so the module
// refuses to load.
bool LoadCommonControls();
void FreeCommonControls();

}  // namespace velmora::win
