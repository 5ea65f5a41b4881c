// The LV2 plug-ins the bundle holds: each effect once per channel layout its
// rule allows, with one port list shared by the description the bundle is
// written from and by the plug-in binary, so the two never disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/registry.h"

namespace velmora::lv2 {

inline constexpr const char* kUriBase = "urn:velmora:";
// The state key of an effect's record.
inline constexpr const char* kRecordKey = "urn:velmora:record";

struct Variant {
  const PluginRecord* plugin;
  std::uint16_t inputs;   // audio channels in
  std::uint16_t outputs;  // audio channels out
  std::string uri;        // urn:velmora:echorin, urn:velmora:echorin:mono-in
  std::string name;       // Velmora Echorin (mono in)
};

// Every plug-in: for each effect the stereo one first, then its mono ones.
const std::vector<Variant>& AllVariants();
const Variant* FindVariant(const char* uri);

// Port indices: audio inputs, audio outputs, one control input per field,
// the meters, then the latency output where the engine may delay.
struct PortLayout {
  std::uint32_t audioIn = 0;
  std::uint32_t audioOut = 0;
  std::uint32_t fields = 0;
  std::uint32_t meters = 0;
  std::uint32_t meterCount = 0;
  std::int64_t latency = -1;
  std::uint32_t count = 0;
};
PortLayout LayoutOf(const Variant& variant);

// The meter outputs' symbols and labels, by meter.
std::string MeterSymbol(const PluginRecord& plugin, std::size_t meter);
std::string MeterLabel(const PluginRecord& plugin, std::size_t meter);
// The symbol of an audio port: in, out (mono) or in_l, in_r, out_l, out_r.
std::string AudioSymbol(bool input, std::uint16_t channels, std::uint16_t channel);

}  // namespace velmora::lv2
