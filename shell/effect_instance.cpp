/*
 * Builds a plug-in instance around either an engine that keeps its own parameters or a processor
 * made over the core's block. Control, processing and formats are then routed to whichever of the
 * two exists, while the core always keeps the formats.
 */
#include "effect_instance.h"

#include <new>

namespace velmora {

EffectInstance::EffectInstance(const PluginRecord& plugin, IWindowPort& port)
    : plugin_(plugin), core_(plugin.descriptor, port) {}

std::unique_ptr<EffectInstance> EffectInstance::Create(const PluginRecord& plugin,
                                                       IWindowPort& port) {
  // The nothrow new plus the bad_alloc catch turn every allocation failure into a null result
  // rather than an exception.
  std::unique_ptr<EffectInstance> instance(new (std::nothrow) EffectInstance(plugin, port));
  if (!instance) return nullptr;
  try {
    if (plugin.createEngine != nullptr) {
      instance->engine_ = plugin.createEngine();
      if (!instance->engine_) return nullptr;
    } else {
      instance->processor_ = plugin.createProcessor(instance->core_);
      if (!instance->processor_) return nullptr;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Called through Control() so that an engine-backed plug-in also starts on program 0; the false
  // returned for a plug-in without programs is ignored.
  instance->Control().SelectProgram(0);
  return instance;
}

IEffectControl& EffectInstance::Control() {
  return engine_ ? engine_->Control() : static_cast<IEffectControl&>(core_);
}

IEffectProcessor& EffectInstance::Processor() {
  return engine_ ? engine_->Processor() : *processor_;
}

ParameterLink* EffectInstance::Link() { return engine_ ? &engine_->Link() : nullptr; }

void EffectInstance::SetFormat(int index, const ConnectedFormat& format) {
  if (index == 0 && engine_) engine_->SetInputFormat(format);
  core_.SetFormat(index, format);
}

std::uint16_t EffectInstance::MonoOutputChannels() { return velmora::MonoOutputChannels(Control()); }

}  // namespace velmora
