// The plug-in binary loaded as a host loads it, with every allocation the
// process makes counted: run() allocates nothing, whatever the block length,
// the controls or the input.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lv2/field_scale.h"
#include "lv2/plugin_ports.h"

// The glibc allocator entry points, declared so the replacements below can forward to them;
// forwarding to malloc itself would call the replacement again and recurse.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
// While false, allocations pass through uncounted, so instantiating, connecting and activating can
// allocate freely before a test turns counting on.
std::atomic<bool> counting{false};
// Counts calls since the test last reset it to zero; frees are counted as well as allocations.
std::atomic<long> allocations{0};
// Called for each allocation counted: a place for a debugger to stop.
[[gnu::noinline]] void Counted() {
  ++allocations;
  // The empty volatile asm is a statement the compiler must keep, so the function keeps a body to
  // break on.
  asm volatile("");
}
}  // namespace

// Every allocation in the process, the plug-in's own C++ runtime included,
// comes through here.
extern "C" void* malloc(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) Counted();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) Counted();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) Counted();
  return __libc_realloc(p, size);
}
extern "C" void free(void* p) {
  // free(nullptr) does nothing, so it is not counted.
  if (counting.load(std::memory_order_relaxed) && p != nullptr) Counted();
  __libc_free(p);
}

namespace velmora::lv2 {
namespace {

// A URID map in which a URI's URID is its index in names; slot 0 is filled at start and the search
// begins at 1, so no URI ever maps to 0. A URI seen for the first time is appended: in Rig,
// LV2_ATOM__Int maps to 1, maxBlockLength to 2, and mapping Int again returns 1.
struct Urids {
  std::vector<std::string> names{""};
  static LV2_URID Map(LV2_URID_Map_Handle h, const char* uri) {
    auto* self = static_cast<Urids*>(h);
    for (std::size_t i = 1; i < self->names.size(); ++i) {
      if (self->names[i] == uri) return static_cast<LV2_URID>(i);
    }
    self->names.emplace_back(uri);
    return static_cast<LV2_URID>(self->names.size() - 1);
  }
};

using DescriptorFunction = const LV2_Descriptor* (*)(std::uint32_t);

class Binary : public ::testing::Test {
 protected:
  // RTLD_NOW resolves every symbol at load, so a binary with an unresolved symbol fails here
  // rather than in the middle of a test.
  static void SetUpTestSuite() {
    library_ = dlopen(VELMORA_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<DescriptorFunction>(dlsym(library_, "lv2_descriptor"));
    ASSERT_NE(entry_, nullptr);
  }

  // Asks for indices 0, 1, 2, … until the entry point returns null, and returns null when no
  // listed URI matches.
  static const LV2_Descriptor* Find(const std::string& uri) {
    for (std::uint32_t i = 0;; ++i) {
      const LV2_Descriptor* d = entry_(i);
      if (d == nullptr) return nullptr;
      if (uri == d->URI) return d;
    }
  }

  static void* library_;
  static DescriptorFunction entry_;
};
void* Binary::library_ = nullptr;
DescriptorFunction Binary::entry_ = nullptr;

// One plug-in with every port connected to memory of the test's own.
struct Rig {
  // The options, the map and the features must all be in place before instantiate, which reads
  // maxBlockLength from them. When instantiation is refused, nothing is connected and handle stays
  // null.
  Rig(const LV2_Descriptor* d, const Variant& v, double rate, std::int32_t maxBlock)
      : descriptor(d), variant(v), layout(LayoutOf(v)), block(maxBlock) {
    const LV2_URID intType = Urids::Map(&urids, LV2_ATOM__Int);
    options[0] = {LV2_OPTIONS_INSTANCE, 0, Urids::Map(&urids, LV2_BUF_SIZE__maxBlockLength),
                  sizeof(std::int32_t), intType, &block};
    // The all-zero option ends the options list.
    options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    features[0] = &mapFeature;
    features[1] = &optionsFeature;
    features[2] = nullptr;
    handle = d->instantiate(d, rate, "", features);
    if (handle == nullptr) return;
    ports.assign(layout.count, 0.0f);
    // Buffers 0 and 1 serve the audio inputs and 2 and 3 the outputs, so the rig can hold variants
    // with up to two of each.
    audio.assign(4, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
    const auto scales = ScalesOf(v.plugin->descriptor);
    const std::vector<std::int32_t> defaults = DefaultBlock(v.plugin->descriptor);
    // Each control starts at its field's default, converted by that field's scale. A non-negative
    // ContextField names another field whose default the conversion also takes; a negative one
    // passes 0.
    for (std::size_t f = 0; f < scales.size(); ++f) {
      const int c = scales[f].ContextField();
      ports[layout.fields + f] = static_cast<float>(
          scales[f].ValueOf(defaults[f], c >= 0 ? defaults[static_cast<std::size_t>(c)] : 0));
    }
    // The audio connections come after this loop, so an index that both reach ends up on an audio
    // buffer.
    for (std::uint32_t p = 0; p < layout.count; ++p) d->connect_port(handle, p, &ports[p]);
    for (std::uint16_t c = 0; c < v.inputs; ++c) d->connect_port(handle, layout.audioIn + c, audio[c].data());
    for (std::uint16_t c = 0; c < v.outputs; ++c) {
      d->connect_port(handle, layout.audioOut + c, audio[2 + c].data());
    }
  }
  ~Rig() {
    // Runs only when instantiate succeeded.
    if (handle != nullptr) descriptor->cleanup(handle);
  }
  // The features, the options and the map point into this object, so a copy would hand the plug-in
  // pointers into the original.
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Writes a sine of amplitude 0.8 whose phase depends on the seed and the channel, so every call
  // feeds different input. With nonFinite and a block longer than two frames, frame 0 becomes NaN
  // and the middle frame infinity; for 64 frames these are frames 0 and 32.
  void Fill(std::uint32_t frames, std::uint32_t seed, bool nonFinite) {
    for (std::uint16_t c = 0; c < variant.inputs; ++c) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        audio[c][i] = 0.8f * std::sin(0.01f * static_cast<float>(seed * 7919u + i) * (c + 1.0f));
      }
      if (nonFinite && frames > 2) {
        audio[c][0] = std::numeric_limits<float>::quiet_NaN();
        audio[c][frames / 2] = std::numeric_limits<float>::infinity();
      }
    }
  }

  const LV2_Descriptor* descriptor;
  // A reference, so the Variant passed in must outlive the Rig.
  const Variant& variant;
  PortLayout layout;
  // The maxBlockLength option points here.
  std::int32_t block;
  Urids urids;
  LV2_URID_Map map{&urids, Urids::Map};
  LV2_Options_Option options[2]{};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
  const LV2_Feature* features[3]{};
  LV2_Handle handle = nullptr;
  std::vector<float> ports;
  std::vector<std::vector<float>> audio;
};

TEST_F(Binary, RunAllocatesNothingWhateverTheBlocksControlsAndInput) {
  for (const Variant& v : AllVariants()) {
    SCOPED_TRACE(v.uri);
    Rig rig(Find(v.uri), v, 48000, 512);
    ASSERT_NE(rig.handle, nullptr);
    rig.descriptor->activate(rig.handle);
    const auto scales = ScalesOf(v.plugin->descriptor);
    // Counting starts after instantiate and activate, so only the calls that follow are measured:
    // Fill writes into buffers that already exist, so only run() can allocate.
    allocations = 0;
    counting = true;
    std::uint32_t seed = 0;
    // The lengths include a single frame, a length at the rig's 512 maximum and an empty block.
    for (const std::uint32_t frames : {1u, 7u, 512u, 0u, 300u}) {
      rig.Fill(frames, ++seed, false);
      rig.descriptor->run(rig.handle, frames);
    }
    EXPECT_EQ(allocations.load(), 0) << "streaming";
    // Every control to either end of its range and back, a block each.
    std::string resizing;
    for (std::size_t f = 0; f < scales.size(); ++f) {
      // The count is reset for each field, and the field's name is appended only after the count
      // has been read, so the string's own allocations are never counted.
      allocations = 0;
      float& control = rig.ports[rig.layout.fields + f];
      const float before = control;
      // The control ends back at its starting value, so each field is tried with every other
      // control at its default. Every fifth seed also puts NaN and infinity into the input.
      for (const double value : {scales[f].Minimum(), scales[f].Maximum(), double(before)}) {
        control = static_cast<float>(value);
        ++seed;
        rig.Fill(64, seed, seed % 5 == 0);
        rig.descriptor->run(rig.handle, 64);
      }
      if (allocations.load() != 0) resizing += std::string(resizing.empty() ? "" : " ") + v.plugin->descriptor.fields[f].name;
    }
    // Not even the settings that size an engine's lines and buffers (the
    // delay times, the room size, precision and pre-delay).
    EXPECT_EQ(resizing, "");
    allocations = 0;
    // A value no control can hold leaves the setting as it is.
    rig.ports[rig.layout.fields] = std::numeric_limits<float>::quiet_NaN();
    rig.Fill(512, ++seed, true);
    rig.descriptor->run(rig.handle, 512);
    // Counting stops before the output checks, so assertion messages cannot add to the count.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    for (std::uint16_t c = 0; c < v.outputs; ++c) {
      // Even after NaN and infinite input and a NaN control, every output frame must be finite.
      for (std::size_t i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(rig.audio[2 + c][i])) << i;
    }
    rig.descriptor->deactivate(rig.handle);
  }
}

TEST_F(Binary, InstantiateRefusesWhatItCannotServe) {
  const Variant& v = AllVariants().front();
  // A zero rate, a rate below 1000, a fractional rate, a rate above 768000 and NaN must each be
  // refused; a refused Rig skips connection and cleanup.
  for (const double rate : {0.0, 999.0, 44100.5, 768001.0, std::nan("")}) {
    Rig rig(Find(v.uri), v, rate, 512);
    EXPECT_EQ(rig.handle, nullptr) << rate;
  }
  Rig fine(Find(v.uri), v, 96000, 512);
  EXPECT_NE(fine.handle, nullptr);
}

TEST_F(Binary, EveryPluginIsListedOnceUnderItsUri) {
  std::vector<std::string> uris;
  // The descriptors must come in the same order as AllVariants, each listed once.
  for (std::uint32_t i = 0; entry_(i) != nullptr; ++i) uris.emplace_back(entry_(i)->URI);
  ASSERT_EQ(uris.size(), AllVariants().size());
  for (std::size_t i = 0; i < uris.size(); ++i) EXPECT_EQ(uris[i], AllVariants()[i].uri);
  EXPECT_EQ(Find("urn:velmora:nothing"), nullptr);
}

TEST_F(Binary, BlocksLongerThanTheHostsMaximumAreStillProcessedWhole) {
  // A host that breaks its word gets every frame processed, in pieces.
  const Variant& v = AllVariants().front();
  // The rig announces a 64-frame maximum, and the run below asks for 1000 frames.
  Rig rig(Find(v.uri), v, 48000, 64);
  ASSERT_NE(rig.handle, nullptr);
  // The outputs start at -7, a value each frame must replace, which proves that every frame was
  // written. Both inputs share one buffer.
  std::vector<float> in(1000, 0.5f), left(1000, -7.0f), right(1000, -7.0f);
  rig.descriptor->connect_port(rig.handle, rig.layout.audioIn, in.data());
  rig.descriptor->connect_port(rig.handle, rig.layout.audioIn + 1, in.data());
  rig.descriptor->connect_port(rig.handle, rig.layout.audioOut, left.data());
  rig.descriptor->connect_port(rig.handle, rig.layout.audioOut + 1, right.data());
  rig.descriptor->activate(rig.handle);
  rig.descriptor->run(rig.handle, 1000);
  for (std::size_t i = 0; i < 1000; ++i) {
    ASSERT_NE(left[i], -7.0f) << i;
    ASSERT_NE(right[i], -7.0f) << i;
  }
  rig.descriptor->deactivate(rig.handle);
}

}  // namespace
}  // namespace velmora::lv2
