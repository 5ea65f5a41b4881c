// Mirellon's fixed identifiers, agreed between the module, its stored settings
// and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {584948F3-4EB8-4B3E-943C-C0B1648B1FE8}
inline constexpr GUID CLSID_MirellonFilter = {
    0x584948f3, 0x4eb8, 0x4b3e, {0x94, 0x3c, 0xc0, 0xb1, 0x64, 0x8b, 0x1f, 0xe8}};

// Property page class: {63981A73-78B2-4392-830E-76EE9FCCCC70}
inline constexpr GUID CLSID_MirellonPropertyPage = {
    0x63981a73, 0x78b2, 0x4392, {0x83, 0x0e, 0x76, 0xee, 0x9f, 0xcc, 0xcc, 0x70}};

// IMirellonParameters, also in its stored records: {C324CDAF-500F-4C1B-B8DC-4A0A9870BC3E}
inline constexpr GUID IID_IMirellonParameters = {
    0xc324cdaf, 0x500f, 0x4c1b, {0xb8, 0xdc, 0x4a, 0x0a, 0x98, 0x70, 0xbc, 0x3e}};
