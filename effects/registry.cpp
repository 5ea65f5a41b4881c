#include "registry.h"

#include <array>
#include <cctype>
#include <utility>

#include "echorin/echorin_descriptor.h"
#include "echorin/echorin_processor.h"
#include "hallmere/hallmere_descriptor.h"
#include "hallmere/hallmere_processor.h"
#include "mirellon/mirellon_descriptor.h"
#include "mirellon/mirellon_processor.h"
#include "orvane/orvane_descriptor.h"
#include "orvane/orvane_processor.h"
#include "swirlen/swirlen_descriptor.h"
#include "swirlen/swirlen_processor.h"
#include "tavelin/tavelin_descriptor.h"
#include "tavelin/tavelin_processor.h"

namespace velmora {

namespace {

// An engine-owned plug-in through its processor: Engine() gives the
// parameters, the record and the meters; the one program changes nothing.
template <typename Owned>
class EngineEffect final : public IEngineEffect {
 public:
  EngineEffect(std::unique_ptr<Owned> processor, std::span<const char* const> meters,
               std::size_t programs)
      : processor_(std::move(processor)), meters_(meters), programs_(programs) {}

  ParameterLink& Parameters() override { return processor_->Engine(); }
  std::span<const char* const> MeterNames() const override { return meters_; }
  std::vector<std::uint8_t> SaveRecord() override {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(processor_->Engine().StreamSize()));
    if (!processor_->Engine().Save(record)) record.clear();
    return record;
  }
  bool LoadRecord(std::span<const std::uint8_t> record) override {
    return processor_->Engine().Load(record);
  }
  bool SelectProgram(std::size_t index) override { return index < programs_; }
  void SetInputFormat(const ConnectedFormat& format) override {
    processor_->SetInputFormat(format);
  }
  IEffectProcessor& Processor() override { return *processor_; }

 private:
  std::unique_ptr<Owned> processor_;
  std::span<const char* const> meters_;
  std::size_t programs_;
};

constexpr std::array<const char*, 6> kOrvaneMeters = {"input L",  "input R", "output L",
                                                      "output R", "gain L",  "gain R"};
constexpr std::array<const char*, 1> kTavelinMeters = {"meter"};

std::unique_ptr<IEngineEffect> CreateOrvane() {
  return std::make_unique<EngineEffect<orvane::OrvaneProcessor>>(
      orvane::CreateProcessor(), kOrvaneMeters, orvane::Descriptor().programs.size());
}

std::unique_ptr<IEngineEffect> CreateTavelin() {
  return std::make_unique<EngineEffect<tavelin::TavelinProcessor>>(
      tavelin::CreateProcessor(), kTavelinMeters, tavelin::Descriptor().programs.size());
}

const std::array<EffectPlugin, 6> kEffects = {{
    {echorin::Descriptor(), ReceiveModel::kSeparateWithTail, echorin::CreateProcessor},
    {hallmere::Descriptor(), ReceiveModel::kSeparateWithTail, hallmere::CreateProcessor},
    {swirlen::Descriptor(), ReceiveModel::kSeparateNoTail, swirlen::CreateProcessor},
    {mirellon::Descriptor(), ReceiveModel::kInPlace, mirellon::CreateProcessor},
    {orvane::Descriptor(), ReceiveModel::kInPlace, nullptr, CreateOrvane},
    {tavelin::Descriptor(), ReceiveModel::kInPlace, nullptr, CreateTavelin},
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
  if (program < programs.size() &&
      programs[program].values.size() >= core.Descriptor().FieldCount()) {
    core.SetParameters(programs[program].values.data());
  }
}

}  // namespace velmora
