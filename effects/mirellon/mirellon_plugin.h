// Mirellon as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::mirellon {

// Filter class {584948F3-4EB8-4B3E-943C-C0B1648B1FE8}
inline constexpr Guid kFilterClass = {
    0x584948F3, 0x4EB8, 0x4B3E, {0x94, 0x3C, 0xC0, 0xB1, 0x64, 0x8B, 0x1F, 0xE8}};
// Property page class {63981A73-78B2-4392-830E-76EE9FCCCC70}
inline constexpr Guid kPageClass = {
    0x63981A73, 0x78B2, 0x4392, {0x83, 0x0E, 0x76, 0xEE, 0x9F, 0xCC, 0xCC, 0x70}};
// IMirellonParameters {C324CDAF-500F-4C1B-B8DC-4A0A9870BC3E}, also the identifier of Mirellon's
// stored record.
inline constexpr Guid kParametersInterface = {
    0xC324CDAF, 0x500F, 0x4C1B, {0xB8, 0xDC, 0x4A, 0x0A, 0x98, 0x70, 0xBC, 0x3E}};

const PluginRecord& Plugin();

}  // namespace velmora::mirellon
