#include "registry.h"

#include <array>
#include <cctype>

#include "echorin/echorin_descriptor.h"
#include "echorin/echorin_processor.h"

namespace velmora {

namespace {

const std::array<EffectPlugin, 1> kEffects = {{
    {echorin::Descriptor(), ReceiveModel::kSeparateWithTail, echorin::CreateProcessor},
}};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const EffectPlugin> AllEffects() { return kEffects; }

const EffectPlugin* FindEffect(std::string_view name) {
  for (const EffectPlugin& effect : kEffects) {
    if (SameName(effect.descriptor.name, name)) return &effect;
  }
  return nullptr;
}

void ApplyProgram(EffectCore& core, std::size_t program) {
  const auto& programs = core.Descriptor().programs;
  if (program < programs.size()) core.SetParameters(programs[program].values.data());
}

}  // namespace velmora
