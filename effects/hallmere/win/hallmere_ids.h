// Hallmere's fixed identifiers, agreed between the module, its stored settings
// and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {56A00B16-FF9F-4C14-B3AB-031FF0674DEE}
inline constexpr GUID CLSID_HallmereFilter = {
    0x56a00b16, 0xff9f, 0x4c14, {0xb3, 0xab, 0x03, 0x1f, 0xf0, 0x67, 0x4d, 0xee}};

// Property page class: {245B39FD-958E-4152-91F8-50CAC66FE1CB}
inline constexpr GUID CLSID_HallmerePropertyPage = {
    0x245b39fd, 0x958e, 0x4152, {0x91, 0xf8, 0x50, 0xca, 0xc6, 0x6f, 0xe1, 0xcb}};

// IHallmereParameters, also in its stored records: {4FD20D5B-230F-4639-AAAB-10BBB414CE6A}
inline constexpr GUID IID_IHallmereParameters = {
    0x4fd20d5b, 0x230f, 0x4639, {0xaa, 0xab, 0x10, 0xbb, 0xb4, 0x14, 0xce, 0x6a}};
