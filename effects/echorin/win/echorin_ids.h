// Echorin's fixed identifiers, agreed between the module, its stored
// settings and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {0BE228E7-D08E-46CA-901F-1A1CE49D3E91}
inline constexpr GUID CLSID_EchorinFilter = {
    0x0be228e7, 0xd08e, 0x46ca, {0x90, 0x1f, 0x1a, 0x1c, 0xe4, 0x9d, 0x3e, 0x91}};

// Property page class: {1EF84C4A-7B7F-45A5-8A62-43BD0F65E1F0}
inline constexpr GUID CLSID_EchorinPropertyPage = {
    0x1ef84c4a, 0x7b7f, 0x45a5, {0x8a, 0x62, 0x43, 0xbd, 0x0f, 0x65, 0xe1, 0xf0}};

// IEchorinParameters: {6C5E0D14-2B71-4E8A-9A35-E1C0A7D40201}
inline constexpr GUID IID_IEchorinParameters = {
    0x6c5e0d14, 0x2b71, 0x4e8a, {0x9a, 0x35, 0xe1, 0xc0, 0xa7, 0xd4, 0x02, 0x01}};
