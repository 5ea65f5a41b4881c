// Tavelin as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::tavelin {

// Filter class {4E83DCD3-6ED4-4ABC-9149-95FD2E2BAC82}
inline constexpr Guid kFilterClass = {
    0x4E83DCD3, 0x6ED4, 0x4ABC, {0x91, 0x49, 0x95, 0xFD, 0x2E, 0x2B, 0xAC, 0x82}};
// Property page class {806E813E-D3E3-4321-8DDB-96396A50FD5D}
inline constexpr Guid kPageClass = {
    0x806E813E, 0xD3E3, 0x4321, {0x8D, 0xDB, 0x96, 0x39, 0x6A, 0x50, 0xFD, 0x5D}};
// ITavelinParameters {1DF2AC5A-F3E4-4AEA-8EA2-52A38F9F3423}, also the identifier of Tavelin's
// stored record.
inline constexpr Guid kParametersInterface = {
    0x1DF2AC5A, 0xF3E4, 0x4AEA, {0x8E, 0xA2, 0x52, 0xA3, 0x8F, 0x9F, 0x34, 0x23}};

const PluginRecord& Plugin();

}  // namespace velmora::tavelin
