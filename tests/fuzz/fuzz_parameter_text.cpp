// Typed values, as a panel's edit box or a host's text call hands them over:
// the compressors' parameter objects parse the text themselves, and every
// plug-in's fields take text through its control. The first byte chooses
// the parameter; the rest is the text.
#include <string>

#include "effects/orvane/orvane_descriptor.h"
#include "effects/tavelin/tavelin_descriptor.h"
#include "fuzz_support.h"
#include "shell/parameter_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto orvane = orvane::ParameterSpecs();
  const auto tavelin = tavelin::ParameterSpecs();
  const std::size_t pick = data[0] % (orvane.size() + tavelin.size());
  const ParameterSpec& spec = pick < orvane.size() ? orvane[pick] : tavelin[pick - orvane.size()];
  ParameterObject object(spec);
  object.SetText(text.c_str());
  fuzz::Require(object.Value() >= spec.minimum && object.Value() <= spec.maximum,
                "a typed value stays in range");
  char shown[8];
  const std::size_t length = object.Text(TextForm::kEdit, shown, sizeof shown);
  fuzz::Require(length == object.Text(TextForm::kEdit).size(), "both text forms agree");
  const double position = object.Position();
  fuzz::Require(position >= 0.0 && position <= 1.0, "a value's position is within 0..1");

  IEffectControl& control = fuzz::InstanceFor(data[0]).Control();
  const std::size_t fields = control.Descriptor().fields.size();
  const std::size_t field = static_cast<std::size_t>(data[0] >> 3) % fields;
  control.PutFieldText(field, text.c_str());
  fuzz::CheckRoundTrip(control);
  return 0;
}
