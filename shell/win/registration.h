// Server registration: the COM keys of every class ("CLSID\{...}" with its
// name, "InprocServer32" = the module's path and "ThreadingModel" = "Both")
// and each filter's entry with the system's filter mapper. Unregistering
// removes everything registering wrote.
#pragma once

#include <span>

#include "class_table.h"

namespace velmora::win {

// The audio transform filters' mapper data: merit 0x200000 (never picked by
// automatic graph building), an input pin "Input" and an output pin "Output",
// each taking audio of any subtype.
extern const FilterRegistration kAudioTransformRegistration;

HRESULT RegisterServer(std::span<const ClassEntry> classes);
HRESULT UnregisterServer(std::span<const ClassEntry> classes);

// The COM keys alone, for one class.
HRESULT RegisterComClass(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath);
HRESULT UnregisterComClass(const CLSID& clsid);

}  // namespace velmora::win
