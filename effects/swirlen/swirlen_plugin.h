// Swirlen as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::swirlen {

// Filter class {B2AB3298-C284-44CF-A5C0-1A092B67AC76}
inline constexpr Guid kFilterClass = {
    0xB2AB3298, 0xC284, 0x44CF, {0xA5, 0xC0, 0x1A, 0x09, 0x2B, 0x67, 0xAC, 0x76}};
// Property page class {A0BBB4B9-E314-4D68-8534-C22CAEDC097B}
inline constexpr Guid kPageClass = {
    0xA0BBB4B9, 0xE314, 0x4D68, {0x85, 0x34, 0xC2, 0x2C, 0xAE, 0xDC, 0x09, 0x7B}};
// ISwirlenParameters {5D66C150-34DD-4FE1-935C-74CC8DC7B080}, also the identifier of Swirlen's
// stored record.
inline constexpr Guid kParametersInterface = {
    0x5D66C150, 0x34DD, 0x4FE1, {0x93, 0x5C, 0x74, 0xCC, 0x8D, 0xC7, 0xB0, 0x80}};

const PluginRecord& Plugin();

}  // namespace velmora::swirlen
