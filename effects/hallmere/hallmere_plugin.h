// Hallmere as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::hallmere {

// Filter class {56A00B16-FF9F-4C14-B3AB-031FF0674DEE}
inline constexpr Guid kFilterClass = {
    0x56A00B16, 0xFF9F, 0x4C14, {0xB3, 0xAB, 0x03, 0x1F, 0xF0, 0x67, 0x4D, 0xEE}};
// Property page class {245B39FD-958E-4152-91F8-50CAC66FE1CB}
inline constexpr Guid kPageClass = {
    0x245B39FD, 0x958E, 0x4152, {0x91, 0xF8, 0x50, 0xCA, 0xC6, 0x6F, 0xE1, 0xCB}};
// IHallmereParameters {4FD20D5B-230F-4639-AAAB-10BBB414CE6A}, also the identifier of Hallmere's
// stored record.
inline constexpr Guid kParametersInterface = {
    0x4FD20D5B, 0x230F, 0x4639, {0xAA, 0xAB, 0x10, 0xBB, 0xB4, 0x14, 0xCE, 0x6A}};

const PluginRecord& Plugin();

}  // namespace velmora::hallmere
