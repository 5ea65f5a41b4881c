// The parameters of an engine that keeps them itself, under its own lock (the
// compressors): one ParameterList reached as ParameterLink by the editor's
// controls and as IEffectControl by everything else, and the engine's record.
// Every write clears the engine's ready flag, so the next block recomputes
// its coefficients. Nothing under the lock allocates or throws.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "effect_control.h"
#include "lock.h"
#include "parameter_object.h"

namespace velmora {

// Where an engine's record keeps its parameters: ids in the record's field
// order, and the order a load sets them in.
struct EngineRecordLayout {
  std::span<const std::int32_t> storedOrder;
  std::span<const std::int32_t> loadOrder;
};

class EngineParameters : public ParameterLink, public IEffectControl {
 public:
  // The descriptor lists the parameters (field index = id) and gives the
  // record's identifier; specs are the parameters' objects' details.
  EngineParameters(const EffectDescriptor& descriptor, std::span<const ParameterSpec> specs,
                   const EngineRecordLayout& layout, std::size_t meterCount);
  EngineParameters(const EngineParameters&) = delete;
  EngineParameters& operator=(const EngineParameters&) = delete;

  // ParameterLink; ReadMeter is the engine's.
  void SetPosition(std::int32_t id, float position) override;
  float GetPosition(std::int32_t id) override;
  void SetValue(std::int32_t id, std::int32_t value) override;
  std::int32_t GetValue(std::int32_t id) override;
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override;
  void SetText(std::int32_t id, const char* text) override;

  // IEffectControl over the same operations.
  const EffectDescriptor& Descriptor() const override { return descriptor_; }
  std::int32_t GetField(std::size_t field) override;
  void PutField(std::size_t field, std::int32_t value) override;
  std::size_t FieldText(std::size_t field, TextForm form, char* buffer,
                        std::size_t size) override;
  void PutFieldText(std::size_t field, const char* text) override;
  std::size_t MeterCount() const override { return meterCount_; }
  float ReadMeterLevel(std::size_t meter) override;
  std::size_t RecordSize() const override;
  bool SaveRecord(std::span<std::uint8_t> record) override { return Save(record); }
  bool LoadRecord(std::span<const std::uint8_t> record) override { return Load(record); }
  // The one program carries no values: selecting it changes nothing.
  bool SelectProgram(std::size_t program) override { return program < ProgramCount(); }

  // The record: size, identifier, then the stored parameters.
  std::int32_t StreamSize() const { return static_cast<std::int32_t>(RecordSize()); }
  bool Save(std::span<std::uint8_t> record);
  // Checks the record, then sets every stored parameter (clamped) in load
  // order and tells the sink, outside the lock; false and no change when
  // the check fails.
  bool Load(std::span<const std::uint8_t> record);
  bool CheckHeader(std::span<const std::uint8_t> record);

  // Who hears of reloads and format changes (the filter, for the panel).
  void SetNotifySink(IEngineNotifySink* sink);

 protected:
  using Lock = std::lock_guard<CriticalSection>;

  ParameterObject* Find(std::int32_t id) { return parameters_.Find(id); }
  std::int32_t Stored(std::int32_t id) const { return parameters_.Find(id)->Value(); }
  // The sink, read under the lock, to be told after it is let go.
  IEngineNotifySink* SinkLocked() const { return sink_; }

  // The engine's lock, held by every operation of the engine.
  CriticalSection lock_;
  ParameterList parameters_;
  // Set by a preparation that worked; every write clears it.
  bool ready_ = false;

 private:
  const EffectDescriptor& descriptor_;
  const EngineRecordLayout layout_;
  const std::size_t meterCount_;
  IEngineNotifySink* sink_ = nullptr;
};

}  // namespace velmora
