// Echorin as everything that hosts it sees it: its record (descriptor, class
// identifiers, page title and help file, how it moves samples, its meters,
// how its engine is made) and the fixed identifiers, agreed between the
// module, its stored settings and the hosts that use it.
#pragma once

#include "shell/plugin_record.h"

namespace velmora::echorin {

// Filter class {0BE228E7-D08E-46CA-901F-1A1CE49D3E91}
inline constexpr Guid kFilterClass = {
    0x0BE228E7, 0xD08E, 0x46CA, {0x90, 0x1F, 0x1A, 0x1C, 0xE4, 0x9D, 0x3E, 0x91}};
// Property page class {1EF84C4A-7B7F-45A5-8A62-43BD0F65E1F0}
inline constexpr Guid kPageClass = {
    0x1EF84C4A, 0x7B7F, 0x45A5, {0x8A, 0x62, 0x43, 0xBD, 0x0F, 0x65, 0xE1, 0xF0}};
// IEchorinParameters {6C5E0D14-2B71-4E8A-9A35-E1C0A7D40201}, also the identifier of Echorin's
// stored record.
inline constexpr Guid kParametersInterface = {
    0x6C5E0D14, 0x2B71, 0x4E8A, {0x9A, 0x35, 0xE1, 0xC0, 0xA7, 0xD4, 0x02, 0x01}};

const PluginRecord& Plugin();

}  // namespace velmora::echorin
