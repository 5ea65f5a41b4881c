// Stream records of every plug-in, as a host's persistent stream hands them
// over: the first byte chooses the plug-in, the rest is the record (any
// length, so the older lengths a plug-in reads are reached too).
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size < 1) return 0;
  EffectInstance& instance = fuzz::InstanceFor(data[0]);
  IEffectControl& control = instance.Control();
  const std::vector<std::uint8_t> before = fuzz::Saved(control);
  if (control.LoadRecord(std::span(data + 1, size - 1))) {
    fuzz::CheckRoundTrip(control);
  } else {
    fuzz::Require(fuzz::Saved(control) == before, "a refused record changes nothing");
  }
  return 0;
}
