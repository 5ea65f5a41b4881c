// Tavelin's fixed identifiers, agreed between the module, its stored
// settings and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {4E83DCD3-6ED4-4ABC-9149-95FD2E2BAC82}
inline constexpr GUID CLSID_TavelinFilter = {
    0x4e83dcd3, 0x6ed4, 0x4abc, {0x91, 0x49, 0x95, 0xfd, 0x2e, 0x2b, 0xac, 0x82}};

// Property page class: {806E813E-D3E3-4321-8DDB-96396A50FD5D}
inline constexpr GUID CLSID_TavelinPropertyPage = {
    0x806e813e, 0xd3e3, 0x4321, {0x8d, 0xdb, 0x96, 0x39, 0x6a, 0x50, 0xfd, 0x5d}};

// ITavelinParameters, also the identifier in Tavelin's stored record:
// {1DF2AC5A-F3E4-4AEA-8EA2-52A38F9F3423}
inline constexpr GUID IID_ITavelinParameters = {
    0x1df2ac5a, 0xf3e4, 0x4aea, {0x8e, 0xa2, 0x52, 0xa3, 0x8f, 0x9f, 0x34, 0x23}};
