// Orvane's fixed identifiers as the platform's GUIDs, made from its record
// (effects/orvane/orvane_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/orvane/orvane_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_OrvaneFilter = velmora::win::ToGUID(velmora::orvane::kFilterClass);
inline constexpr GUID CLSID_OrvanePropertyPage = velmora::win::ToGUID(velmora::orvane::kPageClass);
// IOrvaneParameters, also the identifier in Orvane's stored record.
inline constexpr GUID IID_IOrvaneParameters =
    velmora::win::ToGUID(velmora::orvane::kParametersInterface);
