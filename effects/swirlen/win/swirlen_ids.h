// Swirlen's fixed identifiers, agreed between the module, its stored settings
// and the hosts that use it.
#pragma once

#include <windows.h>

// Filter class: {B2AB3298-C284-44CF-A5C0-1A092B67AC76}
inline constexpr GUID CLSID_SwirlenFilter = {
    0xb2ab3298, 0xc284, 0x44cf, {0xa5, 0xc0, 0x1a, 0x09, 0x2b, 0x67, 0xac, 0x76}};

// Property page class: {A0BBB4B9-E314-4D68-8534-C22CAEDC097B}
inline constexpr GUID CLSID_SwirlenPropertyPage = {
    0xa0bbb4b9, 0xe314, 0x4d68, {0x85, 0x34, 0xc2, 0x2c, 0xae, 0xdc, 0x09, 0x7b}};

// ISwirlenParameters, also in its stored records: {5D66C150-34DD-4FE1-935C-74CC8DC7B080}
inline constexpr GUID IID_ISwirlenParameters = {
    0x5d66c150, 0x34dd, 0x4fe1, {0x93, 0x5c, 0x74, 0xcc, 0x8d, 0xc7, 0xb0, 0x80}};
