// Echorin's fixed identifiers as the platform's GUIDs, made from its record
// (effects/echorin/echorin_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/echorin/echorin_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_EchorinFilter = velmora::win::ToGUID(velmora::echorin::kFilterClass);
inline constexpr GUID CLSID_EchorinPropertyPage = velmora::win::ToGUID(velmora::echorin::kPageClass);
// IEchorinParameters, also the identifier in Echorin's stored record.
inline constexpr GUID IID_IEchorinParameters =
    velmora::win::ToGUID(velmora::echorin::kParametersInterface);
