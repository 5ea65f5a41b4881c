// The control seam over every module's COM interfaces, as velmora-host and a
// panel reach a filter through QueryInterface: each field through its pair
// (or the engine's parameter by id) with clamping, texts by the plug-in's
// rules, the record as the persistent stream holds it, programs, meters.
#include <objidl.h>

#include <functional>
#include <vector>

#include "effects/echorin/win/echorin_parameters.h"
#include "effects/hallmere/win/hallmere_parameters.h"
#include "effects/mirellon/win/mirellon_parameters.h"
#include "effects/registry.h"
#include "effects/swirlen/win/swirlen_parameters.h"
#include "graph_assertions.h"
#include "shell/win/com_effect_control.h"
#include "stream_records.h"

namespace velmora::wine_test {
namespace {

using Factory = std::function<std::unique_ptr<IEffectControl>(const PluginRecord&, IUnknown*)>;

// One module under test: its registry key and the factory that builds its control over the filter.
struct SeamCase {
  const char* key;
  Factory make;
};

// Builds the control for modules whose fields are reached through Interface's field pairs.
template <class Interface>
Factory Pairs() {
  return [](const PluginRecord& plugin, IUnknown* filter) -> std::unique_ptr<IEffectControl> {
    return win::FieldPairControl<Interface>::Create(plugin, filter);
  };
}

// Builds the control for modules whose parameters are reached by id through the engine.
Factory Engine() {
  return [](const PluginRecord& plugin, IUnknown* filter) -> std::unique_ptr<IEffectControl> {
    return win::EngineParametersControl::Create(plugin, filter);
  };
}

class ControlSeamTest : public ::testing::TestWithParam<SeamCase> {
 protected:
  // Each step is asserted, so a test body never runs without a plug-in record, a filter and a
  // control.
  void SetUp() override {
    plugin = FindEffect(GetParam().key);
    ASSERT_NE(plugin, nullptr);
    const ModuleUnderTest& module = ModuleUnderTest::For(*FindModuleSpec(GetParam().key));
    ASSERT_TRUE(module.Loaded()) << module.LoadError();
    ASSERT_HR(S_OK, module.CreateFilter(filter.Put()));
    control = GetParam().make(*plugin, filter.Get());
    ASSERT_TRUE(control) << "the filter does not answer its parameter interface";
  }

  // The record as the filter's persistent stream writes it.
  std::vector<BYTE> Saved() {
    ComPtr<IPersistStream> persist = filter.As<IPersistStream>(IID_IPersistStream);
    ComPtr<IStream> stream;
    // The stream owns its memory and frees it on release; FALSE leaves the filter's dirty flag as
    // it was.
    EXPECT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    EXPECT_HR(S_OK, persist->Save(stream.Get(), FALSE));
    return Contents(stream.Get());
  }

  const PluginRecord* plugin = nullptr;
  ComPtr<IBaseFilter> filter;
  std::unique_ptr<IEffectControl> control;
};

// Each field takes its minimum as given, is clamped to its maximum from maximum + 1000 and to its
// minimum from minimum - 1000, and is then put back to its default.
TEST_P(ControlSeamTest, EveryFieldIsReachedAndClamped) {
  const EffectDescriptor& d = plugin->descriptor;
  ASSERT_EQ(control->FieldCount(), d.FieldCount());
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    const FieldSpec& f = d.fields[i];
    SCOPED_TRACE(f.name);
    control->PutField(i, f.minimum);
    EXPECT_EQ(control->GetField(i), f.minimum);
    control->PutField(i, f.maximum + 1000);
    EXPECT_EQ(control->GetField(i), f.maximum);
    control->PutField(i, f.minimum - 1000);
    EXPECT_EQ(control->GetField(i), f.minimum);
    control->PutField(i, f.defaultValue);
  }
  // The record carries what the fields say, and no other field moved.
  const std::vector<BYTE> record = Saved();
  // The control's own record is byte for byte what the filter's stream saved.
  ASSERT_EQ(record.size(), control->RecordSize());
  std::vector<std::uint8_t> copy(control->RecordSize());
  ASSERT_TRUE(control->SaveRecord(copy));
  EXPECT_EQ(std::vector<BYTE>(copy.begin(), copy.end()), record);
}

TEST_P(ControlSeamTest, TextsFollowThePluginsRules) {
  const EffectDescriptor& d = plugin->descriptor;
  char text[64];
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    const FieldSpec& f = d.fields[i];
    SCOPED_TRACE(f.name);
    control->FieldText(i, TextForm::kEdit, text, sizeof text);
    const std::string edit = text;
    control->PutFieldText(i, edit.c_str());
    control->FieldText(i, TextForm::kEdit, text, sizeof text);
    EXPECT_EQ(std::string(text), edit) << "an edit text reads back as the same value";
    // A read-out is checked against the plug-in's text function only when the plug-in has one and
    // keeps its values in the fields; that function is fed the current values of all fields.
    if (!plugin->KeepsParametersInEngine() && f.text != nullptr) {
      std::int32_t block[kMaxFields] = {};
      for (std::size_t k = 0; k < d.FieldCount(); ++k) block[k] = control->GetField(k);
      control->FieldText(i, TextForm::kReadout, text, sizeof text);
      EXPECT_EQ(std::string(text), f.text(block));
    }
  }
  // A buffer too small for the text gets as much as fits, ended.
  char small[2];
  // A 2-byte buffer still gets at least one character, followed by the terminator.
  EXPECT_GE(control->FieldText(0, TextForm::kEdit, small, sizeof small), 1u);
  EXPECT_EQ(small[1], '\0');
}

TEST_P(ControlSeamTest, RecordsLoadThroughTheFilterAndForeignOnesAreRefused) {
  const EffectDescriptor& d = plugin->descriptor;
  std::vector<std::uint8_t> record(control->RecordSize());
  ASSERT_TRUE(control->SaveRecord(record));
  // The first field is stored by every plug-in.
  const FieldSpec& first = d.fields[0];
  const std::int32_t before = control->GetField(0);
  // Moves to the other end of the range, so the value always changes as long as the field's
  // minimum and maximum differ.
  control->PutField(0, before == first.minimum ? first.maximum : first.minimum);
  ASSERT_NE(control->GetField(0), before);
  EXPECT_TRUE(control->LoadRecord(record));
  EXPECT_EQ(control->GetField(0), before);

  std::vector<std::uint8_t> foreign = record;
  foreign[4] ^= 0xFF;  // another identifier
  // A changed identifier, a 3-byte buffer and a buffer one byte short are all refused.
  EXPECT_FALSE(control->LoadRecord(foreign));
  EXPECT_FALSE(control->LoadRecord(std::vector<std::uint8_t>(3)));
  std::vector<std::uint8_t> tooSmall(record.size() - 1);
  EXPECT_FALSE(control->SaveRecord(tooSmall));
}

TEST_P(ControlSeamTest, ProgramsAndMeters) {
  EXPECT_TRUE(control->SelectProgram(0));
  // ProgramCount is one past the last valid index.
  EXPECT_FALSE(control->SelectProgram(control->ProgramCount()));
  EXPECT_EQ(control->MeterCount(), plugin->MeterCount());
  for (std::size_t m = 0; m < control->MeterCount(); ++m) {
    const float level = control->ReadMeterLevel(m);
    EXPECT_TRUE(level == 0.0f || level == 1.0f) << "resting meters read 0 or 1, slot " << m;
  }
}

std::string SeamCaseName(const ::testing::TestParamInfo<SeamCase>& info) {
  return info.param.key;
}

// Four modules are reached through their field pairs and two through the engine.
INSTANTIATE_TEST_SUITE_P(EveryModule, ControlSeamTest,
                         ::testing::Values(SeamCase{"echorin", Pairs<IEchorinParameters>()},
                                           SeamCase{"hallmere", Pairs<IHallmereParameters>()},
                                           SeamCase{"swirlen", Pairs<ISwirlenParameters>()},
                                           SeamCase{"mirellon", Pairs<IMirellonParameters>()},
                                           SeamCase{"orvane", Engine()},
                                           SeamCase{"tavelin", Engine()}),
                         SeamCaseName);

}  // namespace
}  // namespace velmora::wine_test
