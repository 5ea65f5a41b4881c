// Tavelin's parameters as the engine keeps them, and the description hosts
// list: names, ranges, defaults, read-out texts, the one program and the
// record identifier.
#pragma once

#include <span>

#include "shell/parameter_object.h"
#include "shell/effect_descriptor.h"

namespace velmora::tavelin {

std::span<const ParameterSpec> ParameterSpecs();
const EffectDescriptor& Descriptor();
// The 16-byte identifier at offset 4 of the engine's record.
const Guid& RecordIdentifier();

}  // namespace velmora::tavelin
