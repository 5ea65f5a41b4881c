// The LV2 entry points: each plug-in is one effect instance, driven as the
// renderer drives it. Formats are set and buffers made at instantiate,
// streaming starts at activate, and each run hands the block to the engine
// call as one interleaved float sample, after the controls that changed are
// stored. The state is the effect's own record.
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "field_scale.h"
#include "plugin_ports.h"
#include "shell/effect_instance.h"
#include "shell/window_port.h"

namespace velmora::lv2 {

namespace {

// Blocks are handed to the engine in at most this many frames when the host
// names no maximum.
constexpr std::uint32_t kFallbackBlockFrames = 4096;
// Create refuses rates outside 1 kHz..768 kHz and fractional rates such as 44100.5; its negated
// test also refuses NaN.
constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 768000;

// The one "window" the meters post their peaks to.
constexpr WindowHandle kMeterWindow = 1;

// Answers for the single kMeterWindow handle as an existing, visible window. It keeps the float
// that a kPeakNotification's lParam points to, read as an atomic.
class MeterWindow final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle window) override { return window == kMeterWindow; }
  bool IsWindowVisible(WindowHandle window) override { return window == kMeterWindow; }
  void PostMessage(WindowHandle, std::uint32_t message, std::uintptr_t,
                   std::intptr_t lParam) override {
    // lParam carries the address of the poster's atomic peak; a zero lParam is ignored, so the
    // last peak stays.
    if (message == kPeakNotification && lParam != 0) {
      peak_ = reinterpret_cast<const std::atomic<float>*>(lParam)->load(std::memory_order_relaxed);
    }
  }
  float Peak() const { return peak_; }
  void Clear() { peak_ = 0; }

 private:
  float peak_ = 0;
};

// Looks for a positive 32-bit atom Int block length among the host's options. maxBlockLength wins
// as soon as it is seen; otherwise the nominal length is used, or 0 when there is neither, which
// Create replaces with kFallbackBlockFrames. Without features, a URID map or an options list, it
// returns 0.
std::uint32_t HostMaxBlock(const LV2_Feature* const* features, LV2_URID_Map* map) {
  if (features == nullptr || map == nullptr) return 0;
  const LV2_Options_Option* options = nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0) {
      options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
  }
  if (options == nullptr) return 0;
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  const LV2_URID intType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Int");
  std::uint32_t nominal = 0;
  // The options list ends at an entry with key 0.
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->type != intType || o->size != sizeof(std::int32_t) || o->value == nullptr) continue;
    const std::int32_t v = *static_cast<const std::int32_t*>(o->value);
    if (v <= 0) continue;
    if (o->key == maxKey) return static_cast<std::uint32_t>(v);
    if (o->key == nominalKey) nominal = static_cast<std::uint32_t>(v);
  }
  return nominal;
}

class Plugin {
 public:
  // The URID map is needed only for state: without it recordKey_ is 0, and Save and Restore report
  // no feature. An allocation failure while building or preparing returns null rather than
  // throwing through the C entry point.
  static Plugin* Create(const Variant& variant, double rate, const LV2_Feature* const* features) {
    if (!(rate >= kLowestRate && rate <= kHighestRate) || rate != std::floor(rate)) return nullptr;
    LV2_URID_Map* map = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
      if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<LV2_URID_Map*>((*f)->data);
    }
    try {
      std::unique_ptr<Plugin> plugin(new Plugin(variant, static_cast<std::uint32_t>(rate), map));
      const std::uint32_t hostBlock = HostMaxBlock(features, map);
      if (!plugin->Prepare(hostBlock != 0 ? hostBlock : kFallbackBlockFrames)) return nullptr;
      return plugin.release();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  void Connect(std::uint32_t port, void* data) {
    // Port indices beyond the layout are ignored.
    if (port >= ports_.size()) return;
    ports_[port] = static_cast<float*>(data);
  }

  // Stores the connected controls before streaming starts, so the engine starts with them. first_
  // marks the next engine call as kProcessFirst. Latency is read after the controls are stored, as
  // Run also rereads it after a stored change.
  void Activate() {
    ApplyControls();
    streaming_ = StartStreaming();
    first_ = true;
    windows_.Clear();
    latency_ = static_cast<float>(effect_->LatencyFrames());
  }

  void Deactivate() {
    // The engine is stopped only when its start succeeded.
    if (streaming_) effect_->Processor().StopStreaming();
    streaming_ = false;
  }

  // Splits the host's block into chunks of at most blockFrames_, the size of the interleaving
  // buffers; 10000 frames with blockFrames_ 4096 become 4096, 4096 and 1808. While not streaming,
  // or when a chunk fails, that chunk is written as silence. Meters are written once, after all
  // chunks.
  void Run(std::uint32_t frames) {
    if (ApplyControls()) latency_ = static_cast<float>(effect_->LatencyFrames());
    std::uint32_t done = 0;
    while (done < frames) {
      const std::uint32_t n = std::min(frames - done, blockFrames_);
      if (!streaming_ || !Process(done, n)) Silence(done, n);
      done += n;
    }
    WriteMeters();
  }

  // The state needs the host's URIDs: without them there is none.
  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (recordKey_ == 0) return LV2_STATE_ERR_NO_FEATURE;
    // The record is built in a fixed-size array, so saving does not touch the heap; a record
    // longer than kMaxRecordLength is an error.
    std::array<std::uint8_t, kMaxRecordLength> record{};
    const std::size_t size = effect_->Control().RecordSize();
    if (size > record.size() || !effect_->Control().SaveRecord(record)) {
      return LV2_STATE_ERR_UNKNOWN;
    }
    return store(handle, recordKey_, record.data(), size, chunkType_,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }

  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (recordKey_ == 0) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* data = retrieve(handle, recordKey_, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    // The record's own header says whose it is and how long; a record that
    // is not this effect's, or is cut short, changes nothing.
    if (!effect_->Control().LoadRecord({static_cast<const std::uint8_t*>(data), size})) {
      return LV2_STATE_ERR_UNKNOWN;
    }
    // Picks up every field the record set, so later control mapping starts from the restored
    // values.
    ReadStored();
    // The record wins over the controls as they stand; only a control the
    // host moves after this is stored again.
    adoptControls_ = true;
    return LV2_STATE_SUCCESS;
  }

 private:
  Plugin(const Variant& variant, std::uint32_t rate, LV2_URID_Map* map)
      : variant_(variant),
        layout_(LayoutOf(variant)),
        rate_(rate),
        scales_(ScalesOf(variant.plugin->descriptor)),
        recordKey_(map != nullptr ? map->map(map->handle, kRecordKey) : 0),
        chunkType_(map != nullptr ? map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Chunk")
                                  : 0) {}

  // Order: create the effect, set both formats, register the meter window, reserve engine memory,
  // then run a trial start and stop. The interleaved buffers hold blockFrames frames of two
  // samples each.
  bool Prepare(std::uint32_t blockFrames) {
    effect_ = EffectInstance::Create(*variant_.plugin, windows_);
    if (!effect_) return false;
    effect_->SetFormat(0, FloatFormat(variant_.inputs, rate_));
    effect_->SetFormat(1, FloatFormat(variant_.outputs, rate_));
    if (variant_.plugin->postsPeak) effect_->Core().RegisterWindow(kMeterWindow, 1);
    // run() may not allocate: the engines take now what any setting needs.
    effect_->Processor().ReserveForEverySetting();
    // A rate the engine cannot serve is refused here rather than streamed.
    if (!StartStreaming()) return false;
    effect_->Processor().StopStreaming();

    blockFrames_ = blockFrames;
    in_.assign(std::size_t{blockFrames} * 2, 0.0f);
    out_.assign(std::size_t{blockFrames} * 2, 0.0f);
    ports_.assign(layout_.count, nullptr);
    // NaN compares unequal to everything, so the first ApplyControls treats every connected
    // control as moved.
    applied_.assign(scales_.size(), std::numeric_limits<float>::quiet_NaN());
    stored_.assign(scales_.size(), 0);
    ReadStored();
    return true;
  }

  bool StartStreaming() {
    const HRESULT hr = effect_->Processor().StartStreaming();
    // An engine that cannot be prepared answers a code hosts take for
    // success; it would stream unprocessed audio.
    if (FAILED(hr) || (variant_.plugin->KeepsParametersInEngine() && hr != S_OK)) {
      // A success code other than S_OK still started the engine, so it is stopped before failure
      // is reported.
      if (SUCCEEDED(hr)) effect_->Processor().StopStreaming();
      return false;
    }
    return true;
  }

  void ReadStored() {
    for (std::size_t f = 0; f < stored_.size(); ++f) stored_[f] = effect_->Control().GetField(f);
  }

  // With no context field, 0 is passed, and TableFor ignores it because such a scale has a single
  // table.
  std::int32_t ContextOf(const FieldScale& scale) const {
    const int c = scale.ContextField();
    return c >= 0 ? stored_[static_cast<std::size_t>(c)] : 0;
  }

  // Stores the controls that changed since the last block: the fields other
  // read-outs depend on first, then the fields whose value or context moved.
  // True when anything was stored.
  bool ApplyControls() {
    // After Restore, the current port values are taken as already applied without being stored, so
    // the restored record holds until the host moves a control.
    if (adoptControls_) {
      adoptControls_ = false;
      for (std::size_t f = 0; f < scales_.size(); ++f) {
        if (const float* port = ports_[layout_.fields + f]) applied_[f] = *port;
      }
      return false;
    }
    bool any = false;
    // Pass 0 maps the fields with no context, and pass 1 maps the dependent ones. A dependent
    // field is remapped when its context field's stored value changed, even if its own port did
    // not.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t f = 0; f < scales_.size(); ++f) {
        const FieldScale& scale = scales_[f];
        const bool dependent = scale.ContextField() >= 0;
        if (dependent != (pass == 1)) continue;
        const float* port = ports_[layout_.fields + f];
        if (port == nullptr) continue;
        const float value = *port;
        // Written as !(==) so that a NaN in applied_, or at the port, counts as moved.
        bool moved = !(value == applied_[f]);
        if (dependent) moved = moved || contextMoved_[f];
        if (!moved) continue;
        applied_[f] = value;
        const std::int32_t stored = scale.StoredFor(value, ContextOf(scale), stored_[f]);
        // Only a change of the stored integer is written; a control moving within one read-out
        // writes nothing and marks no dependents.
        if (stored != stored_[f]) {
          effect_->Control().PutField(f, stored);
          stored_[f] = stored;
          any = true;
          MarkDependents(f);
        }
      }
      // The effect may have moved more than the one field (clamps, links):
      // the second pass reads what it holds.
      if (any) ReadStored();
    }
    // Marks from both passes are cleared, so they never carry into the next block.
    contextMoved_.fill(false);
    return any;
  }

  void MarkDependents(std::size_t field) {
    for (std::size_t f = 0; f < scales_.size(); ++f) {
      if (scales_[f].ContextField() == static_cast<int>(field)) contextMoved_[f] = true;
    }
  }

  // Interleaves the input ports into in_, calls the engine until the chunk is consumed, then
  // de-interleaves into the output ports. An in-place engine writes back into in_. A missing input
  // port, or an engine call that fails or consumes nothing, returns false, and Run then silences
  // the chunk.
  bool Process(std::uint32_t offset, std::uint32_t frames) {
    const std::uint16_t ic = variant_.inputs;
    const std::uint16_t oc = variant_.outputs;
    for (std::uint16_t c = 0; c < ic; ++c) {
      const float* src = ports_[layout_.audioIn + c];
      if (src == nullptr) return false;
      for (std::uint32_t i = 0; i < frames; ++i) in_[std::size_t{i} * ic + c] = src[offset + i];
    }
    const bool inPlace = variant_.plugin->receiveModel == ReceiveModel::kInPlace;
    float* out = inPlace ? in_.data() : out_.data();
    std::uint32_t done = 0;
    while (done < frames) {
      std::uint32_t inFrames = frames - done;
      std::uint32_t outFrames = inFrames;
      const HRESULT hr = effect_->Processor().ProcessFloat(
          first_ ? kProcessFirst : kProcessContinue, in_.data() + std::size_t{done} * ic,
          &inFrames, out + std::size_t{done} * oc, &outFrames);
      // Only the first engine call after Activate is marked kProcessFirst.
      first_ = false;
      if (FAILED(hr) || inFrames == 0) return false;
      // The engine may take fewer frames than offered, and the loop offers the rest from where it
      // stopped.
      done += inFrames;
    }
    for (std::uint16_t c = 0; c < oc; ++c) {
      float* dst = ports_[layout_.audioOut + c];
      if (dst == nullptr) continue;
      for (std::uint32_t i = 0; i < frames; ++i) dst[offset + i] = out[std::size_t{i} * oc + c];
    }
    return true;
  }

  void Silence(std::uint32_t offset, std::uint32_t frames) {
    for (std::uint16_t c = 0; c < variant_.outputs; ++c) {
      float* dst = ports_[layout_.audioOut + c];
      if (dst != nullptr) std::fill(dst + offset, dst + offset + frames, 0.0f);
    }
  }

  // Meter ports numbered below the plugin's polled meter count read the effect's meter levels, and
  // any others take the last peak the core posted. The latency port, when the layout has one, gets
  // latency_.
  void WriteMeters() {
    const std::size_t polled = variant_.plugin->MeterCount();
    for (std::uint32_t m = 0; m < layout_.meterCount; ++m) {
      float* port = ports_[layout_.meters + m];
      if (port == nullptr) continue;
      *port = m < polled ? effect_->Control().ReadMeterLevel(m) : windows_.Peak();
    }
    if (layout_.latency >= 0) {
      if (float* port = ports_[static_cast<std::size_t>(layout_.latency)]) *port = latency_;
    }
  }

  const Variant& variant_;
  const PortLayout layout_;
  const std::uint32_t rate_;
  const std::span<const FieldScale> scales_;
  const LV2_URID recordKey_;
  const LV2_URID chunkType_;
  MeterWindow windows_;
  std::unique_ptr<EffectInstance> effect_;
  std::vector<float*> ports_;
  // Compared with the port values to detect moved controls.
  std::vector<float> applied_;        // the control values last stored
  // Mirrors the effect's fields, reread after any store and after Restore.
  std::vector<std::int32_t> stored_;  // the fields as stored
  // Set for a field whose context field's stored value changed in this ApplyControls, and cleared
  // at its end.
  std::array<bool, kMaxFields> contextMoved_{};
  std::vector<float> in_;
  std::vector<float> out_;
  std::uint32_t blockFrames_ = 0;
  bool streaming_ = false;
  bool first_ = true;
  bool adoptControls_ = false;
  float latency_ = 0;
};

Plugin* Of(LV2_Handle handle) { return static_cast<Plugin*>(handle); }

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
  // A URI naming no known variant gives a null handle.
  const Variant* variant = FindVariant(descriptor->URI);
  return variant != nullptr ? Plugin::Create(*variant, rate, features) : nullptr;
}

void ConnectPort(LV2_Handle h, std::uint32_t port, void* data) { Of(h)->Connect(port, data); }
void Activate(LV2_Handle h) { Of(h)->Activate(); }
void Run(LV2_Handle h, std::uint32_t frames) { Of(h)->Run(frames); }
void Deactivate(LV2_Handle h) { Of(h)->Deactivate(); }
void Cleanup(LV2_Handle h) { delete Of(h); }

LV2_State_Status Save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle,
                      std::uint32_t, const LV2_Feature* const*) {
  return Of(h)->Save(store, handle);
}
LV2_State_Status Restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, std::uint32_t, const LV2_Feature* const*) {
  return Of(h)->Restore(retrieve, handle);
}

const LV2_State_Interface kState = {Save, Restore};

const void* ExtensionData(const char* uri) {
  return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr;
}

// Each descriptor's URI points into its variant's string.
std::vector<LV2_Descriptor> MakeDescriptors() {
  std::vector<LV2_Descriptor> descriptors;
  for (const Variant& v : AllVariants()) {
    descriptors.push_back({v.uri.c_str(), Instantiate, ConnectPort, Activate, Run, Deactivate,
                           Cleanup, ExtensionData});
  }
  return descriptors;
}

}  // namespace

}  // namespace velmora::lv2

// Built on first call; an index past the end returns null, which ends the host's enumeration.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  static const std::vector<LV2_Descriptor> descriptors = velmora::lv2::MakeDescriptors();
  return index < descriptors.size() ? &descriptors[index] : nullptr;
}
