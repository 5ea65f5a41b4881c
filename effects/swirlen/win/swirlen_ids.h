// Swirlen's fixed identifiers as the platform's GUIDs, made from its record
// (effects/swirlen/swirlen_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/swirlen/swirlen_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_SwirlenFilter = velmora::win::ToGUID(velmora::swirlen::kFilterClass);
inline constexpr GUID CLSID_SwirlenPropertyPage = velmora::win::ToGUID(velmora::swirlen::kPageClass);
// ISwirlenParameters, also the identifier in Swirlen's stored record.
inline constexpr GUID IID_ISwirlenParameters =
    velmora::win::ToGUID(velmora::swirlen::kParametersInterface);
