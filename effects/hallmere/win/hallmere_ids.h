// Hallmere's fixed identifiers as the platform's GUIDs, made from its record
// (effects/hallmere/hallmere_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/hallmere/hallmere_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_HallmereFilter = velmora::win::ToGUID(velmora::hallmere::kFilterClass);
inline constexpr GUID CLSID_HallmerePropertyPage = velmora::win::ToGUID(velmora::hallmere::kPageClass);
// IHallmereParameters, also the identifier in Hallmere's stored record.
inline constexpr GUID IID_IHallmereParameters =
    velmora::win::ToGUID(velmora::hallmere::kParametersInterface);
