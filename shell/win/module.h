// The in-process server plumbing every module shares: the work behind its
// four exports over its class table, its instance handle, and the loading of
// the common-controls library at start.
#pragma once

#include <windows.h>

#include <span>

#include "class_table.h"

namespace velmora::win {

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
