// Tavelin's fixed identifiers as the platform's GUIDs, made from its record
// (effects/tavelin/tavelin_plugin.h), where they are written once.
#pragma once

#include <windows.h>

#include "effects/tavelin/tavelin_plugin.h"
#include "shell/win/guid.h"

inline constexpr GUID CLSID_TavelinFilter = velmora::win::ToGUID(velmora::tavelin::kFilterClass);
inline constexpr GUID CLSID_TavelinPropertyPage = velmora::win::ToGUID(velmora::tavelin::kPageClass);
// ITavelinParameters, also the identifier in Tavelin's stored record.
inline constexpr GUID IID_ITavelinParameters =
    velmora::win::ToGUID(velmora::tavelin::kParametersInterface);
