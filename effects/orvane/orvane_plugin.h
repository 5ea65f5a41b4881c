// Orvane as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::orvane {

// Filter class {FD9FF2CC-8DAB-4CC3-A22D-89BD033ED207}
inline constexpr Guid kFilterClass = {
    0xFD9FF2CC, 0x8DAB, 0x4CC3, {0xA2, 0x2D, 0x89, 0xBD, 0x03, 0x3E, 0xD2, 0x07}};
// Property page class {D1E7D50D-C714-4B7B-8616-245572BD3F90}
inline constexpr Guid kPageClass = {
    0xD1E7D50D, 0xC714, 0x4B7B, {0x86, 0x16, 0x24, 0x55, 0x72, 0xBD, 0x3F, 0x90}};
// IOrvaneParameters {49691A34-C713-46FB-8F3A-9B61EF6C9400}, also the identifier of Orvane's
// stored record.
inline constexpr Guid kParametersInterface = {
    0x49691A34, 0xC713, 0x46FB, {0x8F, 0x3A, 0x9B, 0x61, 0xEF, 0x6C, 0x94, 0x00}};

const PluginRecord& Plugin();

}  // namespace velmora::orvane
