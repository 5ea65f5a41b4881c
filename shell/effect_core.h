// The parameters of a dialog-page plug-in and everything that guards them:
// the block with its lock, the changed and dirty flags, the two window slots,
// the connected formats and the meter source. The streaming thread reads the
// block only through a snapshot taken once per engine call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "effect_control.h"
#include "effect_descriptor.h"
#include "format.h"
#include "lock.h"
#include "window_port.h"

namespace velmora {

using ParameterValues = std::array<std::int32_t, kMaxFields>;

struct WindowSlot {
  WindowHandle window = 0;
  std::uint32_t id = 0;
};

// What the engine call takes under the lock, in one acquisition.
struct ParameterSnapshot {
  ParameterValues values{};
  bool changed = false;
  std::array<WindowHandle, 2> windows{};
};

enum MeterSourceValue : std::int32_t { kMeterIn = 0, kMeterOut = 1, kMeterDelay = 2 };

class EffectCore final : public IEffectControl {
 public:
  EffectCore(const EffectDescriptor& descriptor, IWindowPort& port);
  EffectCore(const EffectCore&) = delete;
  EffectCore& operator=(const EffectCore&) = delete;

  const EffectDescriptor& Descriptor() const override { return descriptor_; }
  IWindowPort& Port() { return port_; }

  // IEffectControl. Texts: the read-out is the field's panel text (the
  // stored integer where the panel shows none); the edit form is the stored
  // integer, and a typed text is read as one (a text without a leading
  // number as 0). The dialog-page plug-ins post their peaks rather than
  // being polled, so the core has no meters. A record is loaded as the
  // persistent stream loads it; a program is applied through SetParameters.
  std::int32_t GetField(std::size_t field) override;
  void PutField(std::size_t field, std::int32_t value) override;
  std::size_t FieldText(std::size_t field, TextForm form, char* buffer,
                        std::size_t size) override;
  void PutFieldText(std::size_t field, const char* text) override;
  std::size_t MeterCount() const override { return 0; }
  float ReadMeterLevel(std::size_t) override { return 0.0f; }
  std::size_t RecordSize() const override { return descriptor_.RecordLength(); }
  bool SaveRecord(std::span<std::uint8_t> record) override;
  bool LoadRecord(std::span<const std::uint8_t> record) override;
  bool SelectProgram(std::size_t program) override;

  // Bulk access: records of FieldCount() values in field order.
  HRESULT GetParameters(std::int32_t* out);
  HRESULT SetParameters(const std::int32_t* in);

  // One field: Get without the lock, Put clamps and flags a real change.
  HRESULT Get(std::size_t field, std::int32_t* out) const;
  HRESULT Put(std::size_t field, std::int32_t value);

  // The connected formats: index 0 input, 1 output. GetFormat copies the 18
  // bytes of the format (laid out as a WAVEFORMATEX) into the caller's
  // record under the lock, for callers on any thread. Format is for the
  // filter's own threads, where formats change only while it is stopped or
  // on the streaming thread itself.
  HRESULT GetFormat(int index, std::uint8_t out[20]) const;
  const ConnectedFormat* Format(int index) const;
  // Stores a pin's format and posts the format notification to the panels.
  void SetFormat(int index, const ConnectedFormat& format);
  void ClearFormat(int index);

  HRESULT RegisterWindow(WindowHandle window, std::uint32_t id);
  std::array<WindowSlot, 2> WindowSlots();

  ParameterSnapshot TakeSnapshot();
  // The window a meter posts to: the one in the highest slot still alive.
  WindowHandle LiveMeterWindow(const ParameterSnapshot& snapshot);

  bool IsDirty() const { return dirty_.load(std::memory_order_relaxed) != 0; }
  void SetDirty(bool dirty) { dirty_.store(dirty ? 1 : 0, std::memory_order_relaxed); }
  bool ChangedPending() const { return changed_.load(std::memory_order_relaxed) != 0; }

  std::int32_t MeterSource() const { return meterSource_.load(std::memory_order_relaxed); }
  void SetMeterSource(std::int32_t source) {
    meterSource_.store(source, std::memory_order_relaxed);
  }

  // Posts a message with no arguments to every live registered window and
  // forgets the dead ones.
  void NotifyWindows(std::uint32_t message);

  CriticalSection& Lock() { return lock_; }

 private:
  void PostToSlotsLocked(std::uint32_t message, int pinIndex, bool withId);

  const EffectDescriptor& descriptor_;
  IWindowPort& port_;
  mutable CriticalSection lock_;
  std::array<std::atomic<std::int32_t>, kMaxFields> block_{};
  std::atomic<std::int32_t> changed_{1};
  std::atomic<std::int32_t> dirty_{0};
  std::array<WindowSlot, 2> slots_{};
  std::array<ConnectedFormat, 2> formats_{};
  std::array<bool, 2> formatSet_{};
  std::atomic<std::int32_t> meterSource_{kMeterOut};
};

}  // namespace velmora
