// Mirellon's fixed identifiers as the platform's GUIDs, made from its record
// (effects/mirellon/mirellon_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/mirellon/mirellon_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_MirellonFilter = velmora::win::ToGUID(velmora::mirellon::kFilterClass);
inline constexpr GUID CLSID_MirellonPropertyPage = velmora::win::ToGUID(velmora::mirellon::kPageClass);
// IMirellonParameters, also the identifier in Mirellon's stored record.
inline constexpr GUID IID_IMirellonParameters =
    velmora::win::ToGUID(velmora::mirellon::kParametersInterface);
