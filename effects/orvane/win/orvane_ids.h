// Orvane's fixed identifiers, agreed between the module, its stored settings
// and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {FD9FF2CC-8DAB-4CC3-A22D-89BD033ED207}
inline constexpr GUID CLSID_OrvaneFilter = {
    0xfd9ff2cc, 0x8dab, 0x4cc3, {0xa2, 0x2d, 0x89, 0xbd, 0x03, 0x3e, 0xd2, 0x07}};

// Property page class: {D1E7D50D-C714-4B7B-8616-245572BD3F90}
inline constexpr GUID CLSID_OrvanePropertyPage = {
    0xd1e7d50d, 0xc714, 0x4b7b, {0x86, 0x16, 0x24, 0x55, 0x72, 0xbd, 0x3f, 0x90}};

// IOrvaneParameters, also the identifier in Orvane's stored record:
// {49691A34-C713-46FB-8F3A-9B61EF6C9400}
inline constexpr GUID IID_IOrvaneParameters = {
    0x49691a34, 0xc713, 0x46fb, {0x8f, 0x3a, 0x9b, 0x61, 0xef, 0x6c, 0x94, 0x00}};
