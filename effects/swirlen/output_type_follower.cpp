/*
 * Decides per input sample, for a mono input, which channel layout the output carries. Start
 * records the connected pair, Decide compares the wanted count with the connected and in-force
 * layouts, and Stop resets everything to zero.
 */
#include "effects/swirlen/output_type_follower.h"

namespace velmora::swirlen {

ConnectedFormat WithChannels(const ConnectedFormat& format, std::uint16_t channels) {
  ConnectedFormat f = format;
  f.channels = channels;
  // For 16-bit stereo this gives 2 × 2 = 4-byte blocks; at 44100 Hz that is 176400 bytes per
  // second.
  f.blockAlign = static_cast<std::uint16_t>((format.bitsPerSample / 8) * channels);
  f.avgBytesPerSecond = format.sampleRate * f.blockAlign;
  return f;
}

void OutputTypeFollower::Start(const ConnectedFormat& input,
                               const ConnectedFormat& connectedOutput) {
  connected_ = connectedOutput;
  inForce_ = connectedOutput;
  monoInput_ = input.channels == 1;
}

void OutputTypeFollower::Stop() { *this = OutputTypeFollower{}; }

OutputTypeDecision OutputTypeFollower::Decide(std::int32_t stereo) {
  if (!monoInput_ || connected_.channels == 0) return {inForce_, false};
  const std::uint16_t wanted = stereo != 0 ? 2 : 1;
  const bool attach = wanted != connected_.channels || wanted != inForce_.channels;
  inForce_ = WithChannels(connected_, wanted);
  return {inForce_, attach};
}

}  // namespace velmora::swirlen
