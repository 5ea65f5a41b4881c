// The portable core's identifiers as the platform's GUIDs and back. Both
// are the standard binary layout of a GUID; constexpr, so the modules'
// identifier headers can be made from the plug-ins' records.
#pragma once

#include <windows.h>

#include "shell/platform_types.h"

namespace velmora::win {

constexpr GUID ToGUID(const velmora::Guid& g) {
  return GUID{g.data1,
              g.data2,
              g.data3,
              {g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
               g.data4[7]}};
}

constexpr velmora::Guid ToGuid(const GUID& g) {
  return velmora::Guid{static_cast<std::uint32_t>(g.Data1),
                       g.Data2,
                       g.Data3,
                       {g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                        g.Data4[6], g.Data4[7]}};
}

}  // namespace velmora::win
