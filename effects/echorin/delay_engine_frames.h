// Echorin's frame loops for one vector width. delay_engine.cpp includes this
// file once per width, each time inside its own namespace that defines
// kWidth (the frames of one side a vector holds: 2 or 4), the wider one under
// the instruction set that holds it; so there is no include guard. It needs
// LoopContext, the LoopFlags, RunFn, kMonoFlush and FiniteOrZero in scope, and
// <algorithm>, <array>, <cstring> and <utility> included.
//
// GCC's and Clang's generic vectors do element-wise IEEE arithmetic, rounding
// every lane exactly as the lone operation would, so every width gives the
// plain formula's bits. A vector holds consecutive frames of one side, as the
// lines store them. (__builtin_bit_cast, not std::bit_cast: a library template
// would be compiled for the default instruction set, whatever the width.)

typedef double Side __attribute__((vector_size(8 * kWidth)));
typedef std::uint64_t SideBits __attribute__((vector_size(8 * kWidth)));
typedef float SideFloats __attribute__((vector_size(4 * kWidth)));
typedef double FrameDoubles __attribute__((vector_size(16 * kWidth)));
typedef float FrameFloats __attribute__((vector_size(8 * kWidth)));
typedef std::uint32_t FrameBits __attribute__((vector_size(8 * kWidth)));

// FiniteOrZero on each sample.
inline FrameFloats FiniteOrZeroEach(FrameFloats samples) {
  constexpr std::uint32_t kExponent = 0x7F800000u;
  const auto bits = __builtin_bit_cast(FrameBits, samples);
  const auto notFinite = __builtin_bit_cast(FrameBits, (bits & kExponent) == kExponent);
  return __builtin_bit_cast(FrameFloats, bits & ~notFinite);
}

// The mono flush on every lane: a magnitude below the limit becomes +0.
inline Side FlushTiny(Side v) {
  constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFu;
  const auto bits = __builtin_bit_cast(SideBits, v);
  const auto magnitude = __builtin_bit_cast(Side, bits & kMagnitude);
  const auto tiny = __builtin_bit_cast(SideBits, magnitude < kMonoFlush);
  return __builtin_bit_cast(Side, bits & ~tiny);
}

// The helpers below are templates over their vector types so that only the
// width's own branch is compiled.

// Interleaved frames to all left samples then all right ones, and back.
template <typename Frames>
Frames BySide(Frames v) {
  if constexpr (kWidth == 2) {
    return __builtin_shufflevector(v, v, 0, 2, 1, 3);
  } else {
    return __builtin_shufflevector(v, v, 0, 2, 4, 6, 1, 3, 5, 7);
  }
}
template <typename Frames>
Frames ByFrame(Frames v) {
  if constexpr (kWidth == 2) {
    return __builtin_shufflevector(v, v, 0, 2, 1, 3);
  } else {
    return __builtin_shufflevector(v, v, 0, 4, 1, 5, 2, 6, 3, 7);
  }
}

// x in every lane.
inline Side Broadcast(double x) {
  Side v;
  for (int k = 0; k < kWidth; ++k) v[k] = x;
  return v;
}

// One side's samples in both halves.
template <typename Halves>
FrameFloats Twice(Halves v) {
  if constexpr (kWidth == 2) {
    return __builtin_shufflevector(v, v, 0, 1, 0, 1);
  } else {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3);
  }
}

// Samples to doubles for the two halves, and two halves back to floats, each
// in the shape the width converts best.
template <typename Frames, typename Sides>
void Widen(Frames v, Sides& first, Sides& second) {
  if constexpr (kWidth == 2) {
    const auto both = __builtin_convertvector(v, FrameDoubles);
    first = __builtin_shufflevector(both, both, 0, 1);
    second = __builtin_shufflevector(both, both, 2, 3);
  } else {
    const auto both = __builtin_convertvector(v, FrameDoubles);
    first = __builtin_shufflevector(both, both, 0, 1, 2, 3);
    second = __builtin_shufflevector(both, both, 4, 5, 6, 7);
  }
}
template <typename Sides, typename Halves = SideFloats>
FrameFloats Narrow(Sides first, Sides second) {
  if constexpr (kWidth == 2) {
    const FrameDoubles both = __builtin_shufflevector(first, second, 0, 1, 2, 3);
    return __builtin_convertvector(both, FrameFloats);
  } else {
    const auto a = __builtin_convertvector(first, Halves);
    const auto b = __builtin_convertvector(second, Halves);
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
  }
}

// Loads and stores of kFrames (1 or kWidth) frames, one side to a vector;
// with one frame the other lanes are 0 and are never stored.
template <int kFrames>
Side ReadLine(const double* line) {
  if constexpr (kFrames == kWidth) {
    Side v;
    std::memcpy(&v, line, sizeof v);
    return v;
  } else {
    return Side{line[0]};
  }
}

template <int kFrames>
void WriteLine(double* line, Side v) {
  if constexpr (kFrames == kWidth) {
    std::memcpy(line, &v, sizeof v);
  } else {
    line[0] = v[0];
  }
}

// The sides of the input, made finite; mono feeds both.
template <bool kMono, int kFrames>
void ReadInput(const float* in, Side& left, Side& right) {
  if constexpr (kFrames == 1) {
    left = Side{FiniteOrZero(in[0])};
    right = kMono ? left : Side{FiniteOrZero(in[1])};
  } else if constexpr (kMono) {
    SideFloats samples;
    std::memcpy(&samples, in, sizeof samples);
    Side unused;
    Widen(FiniteOrZeroEach(Twice(samples)), left, unused);
    right = left;
  } else {
    FrameFloats samples;
    std::memcpy(&samples, in, sizeof samples);
    Widen(FiniteOrZeroEach(BySide(samples)), left, right);
  }
}

// Interleaved stereo floats from the two sides.
template <int kFrames>
void WriteStereo(float* out, Side left, Side right) {
  if constexpr (kFrames == kWidth) {
    const FrameFloats frames = ByFrame(Narrow(left, right));
    std::memcpy(out, &frames, sizeof frames);
  } else {
    out[0] = static_cast<float>(left[0]);
    out[1] = static_cast<float>(right[0]);
  }
}

// The one-pole tone filter over one side's frames, in order.
template <int kFrames>
void Tone(Side& delayed, double& state, double coefficient) {
  for (int k = 0; k < kFrames; ++k) {
    state = state + (delayed[k] - state) * coefficient;
    delayed[k] = state;
  }
}

// What one stretch's frames share: the gains as vectors and the tone states.
struct StretchState {
  Side direct;
  Side leftSend;
  Side rightSend;
  Side leftFeedback;
  Side rightFeedback;
  double leftCoefficient;
  double rightCoefficient;
  double leftState;
  double rightState;
};

// kFrames frames from frame i of a stretch. The per-frame arithmetic is
// exactly the plain formula, in the same order, for every variant.
template <unsigned kFlags, int kFrames>
void RunFramesAt(std::size_t i, const float* in, float* out, float* taps, double* __restrict left,
                 double* __restrict right, StretchState& s) {
  constexpr bool kMono = (kFlags & kLoopMono) != 0;
  constexpr std::size_t kInChannels = kMono ? 1 : 2;
  Side inL;
  Side inR;
  ReadInput<kMono, kFrames>(in + kInChannels * i, inL, inR);
  Side ld = ReadLine<kFrames>(left + i);
  Side rd = ReadLine<kFrames>(right + i);
  if constexpr ((kFlags & kLoopTaps) != 0) WriteStereo<kFrames>(taps + 2 * i, ld, rd);
  if constexpr ((kFlags & kLoopLeftTone) != 0) Tone<kFrames>(ld, s.leftState, s.leftCoefficient);
  if constexpr ((kFlags & kLoopRightTone) != 0) {
    Tone<kFrames>(rd, s.rightState, s.rightCoefficient);
  }
  Side newL = inL * s.leftSend + ld * s.leftFeedback;
  Side newR = inR * s.rightSend + rd * s.rightFeedback;
  if constexpr (kMono) {
    newL = FlushTiny(newL);
    newR = FlushTiny(newR);
  }
  WriteStereo<kFrames>(out + 2 * i, inL * s.direct + ld, inR * s.direct + rd);
  WriteLine<kFrames>(left + i, newL);
  WriteLine<kFrames>(right + i, newR);
}

// One stretch of frames over which neither line wraps, so the loop runs
// straight through both buffers: kWidth frames at a time, the few left over
// one by one.
template <unsigned kFlags>
void RunStretch(const float* in, float* out, float* taps, double* __restrict left,
                double* __restrict right, std::uint32_t count, const LoopContext& context,
                double& leftToneStateOut, double& rightToneStateOut) {
  StretchState s{Broadcast(context.directGain),
                 Broadcast(context.leftSend),
                 Broadcast(context.rightSend),
                 Broadcast(context.leftFeedback),
                 Broadcast(context.rightFeedback),
                 context.leftToneCoefficient,
                 context.rightToneCoefficient,
                 leftToneStateOut,
                 rightToneStateOut};
  std::size_t i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    RunFramesAt<kFlags, kWidth>(i, in, out, taps, left, right, s);
  }
  for (; i < count; ++i) RunFramesAt<kFlags, 1>(i, in, out, taps, left, right, s);
  if constexpr ((kFlags & kLoopLeftTone) != 0) leftToneStateOut = s.leftState;
  if constexpr ((kFlags & kLoopRightTone) != 0) rightToneStateOut = s.rightState;
}

// Splits the block at every point where either line wraps.
template <unsigned kFlags>
void RunFrames(LoopContext& context, const float* in, float* out, std::uint32_t frames,
               float* taps) {
  constexpr std::uint32_t kInChannels = (kFlags & kLoopMono) != 0 ? 1 : 2;
  constexpr bool kTaps = (kFlags & kLoopTaps) != 0;

  double* const leftLine = context.leftLine;
  double* const rightLine = context.rightLine;
  const std::uint32_t leftLength = context.leftLength;
  const std::uint32_t rightLength = context.rightLength;
  std::uint32_t leftPosition = context.leftPosition;
  std::uint32_t rightPosition = context.rightPosition;

  while (frames > 0) {
    const std::uint32_t count =
        std::min({frames, leftLength - leftPosition, rightLength - rightPosition});
    RunStretch<kFlags>(in, out, taps, leftLine + leftPosition, rightLine + rightPosition, count,
                       context, context.leftToneState, context.rightToneState);
    in += static_cast<std::size_t>(count) * kInChannels;
    out += static_cast<std::size_t>(count) * 2;
    if constexpr (kTaps) taps += static_cast<std::size_t>(count) * 2;
    frames -= count;
    leftPosition += count;
    if (leftPosition == leftLength) leftPosition = 0;
    rightPosition += count;
    if (rightPosition == rightLength) rightPosition = 0;
  }

  context.leftPosition = leftPosition;
  context.rightPosition = rightPosition;
}

template <std::size_t... kIndex>
constexpr std::array<RunFn, sizeof...(kIndex)> MakeRunTable(std::index_sequence<kIndex...>) {
  return {&RunFrames<static_cast<unsigned>(kIndex)>...};
}

inline constexpr std::array<RunFn, kLoopVariants> kRunTable =
    MakeRunTable(std::make_index_sequence<kLoopVariants>{});
