/*
 * Holds a dialog-page plug-in's parameters as per-field atomics under one lock, together with the
 * window slots and connected formats. Writers clamp through the descriptor and raise the changed
 * and dirty flags. TakeSnapshot copies the block and consumes the changed flag under that same
 * lock. Posts to the registered windows drop any handle that is no longer a window.
 */
#include "effect_core.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "stream_record.h"

namespace velmora {

namespace {
// Each field is its own atomic, and the lock orders whole-block reads and writes, so single loads
// and stores need no ordering of their own.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

EffectCore::EffectCore(const EffectDescriptor& descriptor, IWindowPort& port)
    : descriptor_(descriptor), port_(port) {}

HRESULT EffectCore::GetParameters(std::int32_t* out) {
  if (out == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < descriptor_.FieldCount(); ++i) out[i] = block_[i].load(kRelaxed);
  return S_OK;
}

HRESULT EffectCore::SetParameters(const std::int32_t* in) {
  if (in == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < descriptor_.FieldCount(); ++i) {
    block_[i].store(descriptor_.Clamp(i, in[i]), kRelaxed);
  }
  // Both flags are raised even when no value differs, unlike Put.
  changed_.store(1, kRelaxed);
  dirty_.store(1, kRelaxed);
  return S_OK;
}

HRESULT EffectCore::Get(std::size_t field, std::int32_t* out) const {
  if (out == nullptr) return E_POINTER;
  if (field >= descriptor_.FieldCount()) return E_INVALIDARG;
  *out = block_[field].load(kRelaxed);
  return S_OK;
}

HRESULT EffectCore::Put(std::size_t field, std::int32_t value) {
  if (field >= descriptor_.FieldCount()) return E_INVALIDARG;
  const std::int32_t clamped = descriptor_.Clamp(field, value);
  std::lock_guard guard(lock_);
  // A value equal after clamping leaves both flags alone: putting 150 to a field whose maximum of
  // 100 is already stored changes nothing.
  if (block_[field].load(kRelaxed) != clamped) {
    block_[field].store(clamped, kRelaxed);
    changed_.store(1, kRelaxed);
    dirty_.store(1, kRelaxed);
  }
  return S_OK;
}

std::int32_t EffectCore::GetField(std::size_t field) {
  return field < descriptor_.FieldCount() ? block_[field].load(kRelaxed) : 0;
}

void EffectCore::PutField(std::size_t field, std::int32_t value) { Put(field, value); }

std::size_t EffectCore::FieldText(std::size_t field, TextForm form, char* buffer,
                                  std::size_t size) {
  // An unknown field gives empty text, not an error.
  if (field >= descriptor_.FieldCount()) return CopyText("", buffer, size);
  const FieldSpec& spec = descriptor_.fields[field];
  if (form == TextForm::kReadout && spec.text != nullptr) {
    // A text may read other fields (a time reads its range): a copy of the
    // block, one aligned value at a time, as the gets read it.
    std::int32_t values[kMaxFields];
    for (std::size_t i = 0; i < descriptor_.FieldCount(); ++i) values[i] = block_[i].load(kRelaxed);
    return CopyText(spec.text(values), buffer, size);
  }
  // For the edit form, or a field with no panel text, this is the stored integer in decimal.
  return CopyText(std::to_string(block_[field].load(kRelaxed)), buffer, size);
}

void EffectCore::PutFieldText(std::size_t field, const char* text) {
  if (text == nullptr) return;
  errno = 0;
  // strtol stops at the first non-digit and returns 0 when no number leads, so "12 ms" stores 12
  // and "abc" stores 0.
  const long number = std::strtol(text, nullptr, 10);
  // Beyond 32 bits the nearer end of the range is meant.
  const bool overflow = errno == ERANGE || number > INT32_MAX || number < INT32_MIN;
  // With a 32-bit long, ERANGE marks the overflow; with a wider long, the range checks do. Either
  // way "-9999999999" becomes INT32_MIN, which Put then clamps to the field's minimum.
  const std::int32_t value =
      overflow ? (number < 0 ? INT32_MIN : INT32_MAX) : static_cast<std::int32_t>(number);
  Put(field, value);
}

bool EffectCore::SaveRecord(std::span<std::uint8_t> record) { return EncodeRecord(*this, record); }

bool EffectCore::LoadRecord(std::span<const std::uint8_t> record) {
  return SUCCEEDED(ApplyRecord(*this, record));
}

bool EffectCore::SelectProgram(std::size_t program) {
  const auto& programs = descriptor_.programs;
  if (program >= programs.size()) return false;
  // A program that carries no values changes nothing.
  if (programs[program].values.size() >= descriptor_.FieldCount()) {
    SetParameters(programs[program].values.data());
  }
  return true;
}

HRESULT EffectCore::GetFormat(int index, std::uint8_t out[20]) const {
  if (out == nullptr) return E_POINTER;
  if (index != 0 && index != 1) return VFW_E_NOT_CONNECTED;
  // Under the lock: a panel may ask while the host sets a new format.
  std::lock_guard guard(lock_);
  if (!formatSet_[index]) return VFW_E_NOT_CONNECTED;
  // 18 bytes of format; the record's last two bytes are left as they are,
  // so a caller passing a bare WAVEFORMATEX is not overrun.
  std::memcpy(out, &formats_[index], sizeof(ConnectedFormat));
  return S_OK;
}

const ConnectedFormat* EffectCore::Format(int index) const {
  if (index != 0 && index != 1) return nullptr;
  return formatSet_[index] ? &formats_[index] : nullptr;
}

void EffectCore::SetFormat(int index, const ConnectedFormat& format) {
  if (index != 0 && index != 1) return;
  std::lock_guard guard(lock_);
  formats_[index] = format;
  formatSet_[index] = true;
  // The notification carries the pin index and each slot's id, so a panel can tell which pin's
  // format changed.
  PostToSlotsLocked(kFormatNotification, index, true);
}

void EffectCore::ClearFormat(int index) {
  if (index != 0 && index != 1) return;
  std::lock_guard guard(lock_);
  formatSet_[index] = false;
}

HRESULT EffectCore::RegisterWindow(WindowHandle window, std::uint32_t id) {
  std::lock_guard guard(lock_);
  // The slot already holding this window, else the last empty one.
  int slot = -1;
  for (int i = 0; i < 2; ++i) {
    if (slots_[i].window == window && window != 0) slot = i;
  }
  if (slot < 0) {
    // Empty slots are searched from the top, so the first panel to register takes slot 1.
    for (int i = 1; i >= 0; --i) {
      if (slots_[i].window == 0) {
        slot = i;
        break;
      }
    }
  }
  // When both slots are busy, registering fails, while unregistering a window that is not held
  // quietly succeeds.
  if (slot < 0) return id != 0 ? E_OUTOFMEMORY : S_OK;
  // An id of 0 empties the slot found, which is how a panel unregisters.
  slots_[slot] = id != 0 ? WindowSlot{window, id} : WindowSlot{};
  return S_OK;
}

std::array<WindowSlot, 2> EffectCore::WindowSlots() {
  std::lock_guard guard(lock_);
  return slots_;
}

ParameterSnapshot EffectCore::TakeSnapshot() {
  ParameterSnapshot snapshot;
  std::lock_guard guard(lock_);
  for (std::size_t i = 0; i < descriptor_.FieldCount(); ++i) {
    snapshot.values[i] = block_[i].load(kRelaxed);
  }
  // exchange clears the flag in the same step that reads it, so each change is reported to exactly
  // one snapshot; a later Put sets it again for the next one.
  snapshot.changed = changed_.exchange(0, kRelaxed) != 0;
  snapshot.windows = {slots_[0].window, slots_[1].window};
  return snapshot;
}

WindowHandle EffectCore::LiveMeterWindow(const ParameterSnapshot& snapshot) {
  for (int i = 1; i >= 0; --i) {
    const WindowHandle w = snapshot.windows[i];
    if (w != 0 && port_.IsWindow(w)) return w;
  }
  return 0;
}

void EffectCore::NotifyWindows(std::uint32_t message) {
  std::lock_guard guard(lock_);
  PostToSlotsLocked(message, 0, false);
}

void EffectCore::PostToSlotsLocked(std::uint32_t message, int pinIndex, bool withId) {
  for (WindowSlot& slot : slots_) {
    if (slot.window == 0) continue;
    // A dead handle frees its slot here; apart from RegisterWindow, this is the only place slots
    // are emptied.
    if (!port_.IsWindow(slot.window)) {
      slot = WindowSlot{};
      continue;
    }
    const std::uintptr_t wParam =
        withId ? (static_cast<std::uintptr_t>(pinIndex) << 16) | (slot.id & 0xFFFF) : 0;
    port_.PostMessage(slot.window, message, wParam, 0);
  }
}

}  // namespace velmora
