// What a module tells the shared server plumbing about its classes.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "class_factory.h"

namespace velmora::win {

// A filter's entry for the system's filter mapper.
struct FilterRegistration {
  DWORD merit;
  const REGFILTERPINS* pins;
  ULONG pinCount;
};

struct ClassEntry {
  const CLSID* clsid;
  const char* name;  // ASCII, as the plug-in's descriptor names it
  CreateFunction create;
  const FilterRegistration* filter;  // null for a class that is not a filter
};

}  // namespace velmora::win
