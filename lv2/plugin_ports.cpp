/*
 * Builds the list of LV2 plug-ins from the effect registry once, finds one by URI, and works out
 * each one's port indices and the symbols and labels of its meter and audio ports. The list lives
 * in a function-local static, so references and pointers from AllVariants and FindVariant stay
 * valid for the rest of the program.
 */
#include "plugin_ports.h"

#include <cctype>
#include <cstring>

namespace velmora::lv2 {

namespace {

std::vector<Variant> MakeVariants() {
  std::vector<Variant> variants;
  for (const PluginRecord* plugin : AllEffects()) {
    const std::string base = std::string(kUriBase) + plugin->descriptor.name;
    const std::string name = plugin->descriptor.displayName;
    // The stereo variant always comes first; the channel rule then adds the mono ones, each told
    // apart by its URI suffix.
    variants.push_back({plugin, 2, 2, base, name});
    switch (plugin->descriptor.channelRule) {
      case ChannelRule::kAlwaysStereo:
        variants.push_back({plugin, 1, 2, base + ":mono-in", name + " (mono in)"});
        break;
      case ChannelRule::kMonoSelectable:
        variants.push_back({plugin, 1, 1, base + ":mono", name + " (mono)"});
        variants.push_back({plugin, 1, 2, base + ":mono-in", name + " (mono in)"});
        break;
      case ChannelRule::kAny:
      case ChannelRule::kSameAsInput:
        variants.push_back({plugin, 1, 1, base + ":mono", name + " (mono)"});
        break;
    }
  }
  return variants;
}

}  // namespace

const std::vector<Variant>& AllVariants() {
  static const std::vector<Variant> variants = MakeVariants();
  return variants;
}

const Variant* FindVariant(const char* uri) {
  if (uri == nullptr) return nullptr;
  for (const Variant& v : AllVariants()) {
    // This compares string contents, and the first match wins.
    if (v.uri == uri) return &v;
  }
  return nullptr;
}

PortLayout LayoutOf(const Variant& variant) {
  PortLayout layout;
  layout.audioIn = 0;
  layout.audioOut = variant.inputs;
  // The ranges follow one another: a stereo variant with 3 fields, 2 meters, postsPeak and
  // mayDelay gets audioOut 2, fields 4, meters 7, meterCount 3, latency 10 and count 11.
  layout.fields = layout.audioOut + variant.outputs;
  layout.meters = layout.fields + static_cast<std::uint32_t>(variant.plugin->descriptor.FieldCount());
  layout.meterCount = static_cast<std::uint32_t>(variant.plugin->MeterCount()) +
                      (variant.plugin->postsPeak ? 1u : 0u);
  layout.count = layout.meters + layout.meterCount;
  // With the post-increment, latency takes the old count and count grows by one; otherwise latency
  // stays -1.
  if (variant.plugin->mayDelay) layout.latency = layout.count++;
  return layout;
}

std::string MeterLabel(const PluginRecord& plugin, std::size_t meter) {
  // Index MeterCount() is the extra peak meter that postsPeak adds.
  if (meter >= plugin.MeterCount()) return "Peak";
  std::string label = plugin.meterNames[meter];
  if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  return label + (plugin.MeterCount() == 1 ? " level" : "");
}

std::string MeterSymbol(const PluginRecord& plugin, std::size_t meter) {
  if (meter >= plugin.MeterCount()) return "peak";
  std::string symbol;
  for (const char* c = plugin.meterNames[meter]; *c != 0; ++c) {
    // Each non-alphanumeric character becomes '_', so "gain reduction" gives meter_gain_reduction.
    symbol += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(*c) : '_';
  }
  return "meter_" + symbol;
}

std::string AudioSymbol(bool input, std::uint16_t channels, std::uint16_t channel) {
  const std::string base = input ? "in" : "out";
  if (channels == 1) return base;
  return base + (channel == 0 ? "_l" : "_r");
}

}  // namespace velmora::lv2
