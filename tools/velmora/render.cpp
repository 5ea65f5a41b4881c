#include "render.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "audio_file.h"
#include "cli_error.h"
#include "effect_setup.h"
#include "error_words.h"
#include "host_buffers.h"
#include "media_formats.h"
#include "partial_output.h"
#include "progress.h"
#include "shell/transform_loop.h"
#include "standard_streams.h"
#include "shell/window_port.h"

namespace velmora::cli {

namespace {

constexpr MediaTime kUnitsPerSecond = 10'000'000;  // media time counts 100 ns

// What a result from the engine call means, in words; the code itself only
// where nothing more is known about it.
std::string Reason(HRESULT hr) {
  switch (hr) {
    case E_OUTOFMEMORY:
      return "out of memory for its buffers at this sample rate";
    case E_INVALIDARG:
      return "the format is not one it accepts";
    case E_POINTER:
      return "a buffer was missing";
    case E_UNEXPECTED:
      return "it was called out of order";
    case E_FAIL:
      return "its engine failed";
    case VFW_E_NOT_CONNECTED:
      return "its input is not connected";
    default:
      break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "unexpected result 0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::string ChannelsName(int channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + " channels";
}

std::string Describe(int sndfileFormat, int channels, std::uint32_t sampleRate) {
  return ContainerName(sndfileFormat) + ", " + SampleFormatName(sndfileFormat) + ", " +
         ChannelsName(channels) + ", " + std::to_string(sampleRate) + " Hz";
}

// Passes delivered frames on to the file and keeps the progress line moving.
class ProgressSink final : public ISampleSink {
 public:
  ProgressSink(ISampleSink& inner, ProgressLine& progress) : inner_(inner), progress_(progress) {}

  bool Write(const std::uint8_t* data, std::uint32_t frames) override {
    if (inTail_) {
      tailFrames_ += frames;
      progress_.Tail(tailFrames_);
    }
    return inner_.Write(data, frames);
  }
  void BeginTail() { inTail_ = true; }

 private:
  ISampleSink& inner_;
  ProgressLine& progress_;
  bool inTail_ = false;
  std::uint64_t tailFrames_ = 0;
};

// Stops streaming however the render ends, as a graph that stops would.
class StreamingScope {
 public:
  explicit StreamingScope(IEffectProcessor& processor) : processor_(processor) {}
  StreamingScope(const StreamingScope&) = delete;
  StreamingScope& operator=(const StreamingScope&) = delete;
  ~StreamingScope() { Stop(); }
  void Stop() {
    if (running_) processor_.StopStreaming();
    running_ = false;
  }

 private:
  IEffectProcessor& processor_;
  bool running_ = true;
};

struct StreamCounts {
  std::uint64_t framesIn = 0;
  std::uint64_t nonFiniteIn = 0;  // NaN and infinite float samples read
};

std::uint64_t CountNonFinite(const float* samples, std::size_t count) {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < count; ++i) found += !std::isfinite(samples[i]);
  return found;
}

// Reads the whole input into media samples of blockFrames frames and hands
// each to the receive step; the first one is marked as a discontinuity.
StreamCounts ReceiveAll(AudioFile& input, const std::string& inputName, MemorySample& sample,
                        std::uint32_t blockFrames, OutputPort& port, IEffectProcessor& processor,
                        ReceiveModel model, const ConnectedFormat& inFormat,
                        const ConnectedFormat& outFormat, const std::string& outputName,
                        const AudioFile& output, ProgressLine& progress) {
  StreamCounts counts;
  bool first = true;
  for (;;) {
    const std::size_t frames =
        inFormat.formatTag == kFormatTagPcm
            ? input.ReadFrames(reinterpret_cast<std::int16_t*>(sample.Data()), blockFrames)
            : input.ReadFrames(reinterpret_cast<float*>(sample.Data()), blockFrames);
    if (frames == 0) break;
    if (inFormat.formatTag == kFormatTagFloat) {
      counts.nonFiniteIn +=
          CountNonFinite(reinterpret_cast<const float*>(sample.Data()), frames * inFormat.channels);
    }

    sample.Reset();
    sample.SetActualDataLength(static_cast<std::int32_t>(frames * inFormat.blockAlign));
    const MediaTime start =
        static_cast<MediaTime>(counts.framesIn) * kUnitsPerSecond / inFormat.sampleRate;
    const MediaTime stop =
        static_cast<MediaTime>(counts.framesIn + frames) * kUnitsPerSecond / inFormat.sampleRate;
    sample.SetTime(&start, &stop);
    sample.SetSyncPoint(true);
    sample.SetDiscontinuity(first);
    first = false;

    const HRESULT hr = model == ReceiveModel::kInPlace
                           ? ReceiveInPlace(sample, port, processor, inFormat)
                           : ReceiveSample(sample, port, processor, inFormat, outFormat);
    if (port.SinkFailed()) throw RuntimeError(CannotWrite(outputName, output.WriteError()));
    if (FAILED(hr)) {
      throw RuntimeError("processing failed at input frame " + std::to_string(counts.framesIn) +
                         ": " + Reason(hr));
    }
    counts.framesIn += frames;
    progress.Input(counts.framesIn);
  }
  if (const std::string error = input.Error(); !error.empty()) {
    throw RuntimeError(CannotRead(inputName, error + " (after frame " +
                                                 std::to_string(counts.framesIn) + ")"));
  }
  return counts;
}

// Channels for a mono input where the effect lets the user choose: the
// option when given, else the effect's own setting.
std::uint16_t MonoOutputChannels(EffectInstance& instance, std::uint16_t option) {
  return option != 0 ? option : instance.MonoOutputChannels();
}

}  // namespace

RenderSummary RenderFile(const RenderOptions& options, std::ostream& notes) {
  const bool fromStandardInput = options.input == kStandardStream;
  const bool toStandardOutput = options.output == kStandardStream;
  const std::string inputName = fromStandardInput ? kStandardInputName : options.input.string();
  const std::string outputName = toStandardOutput ? kStandardOutputName : options.output.string();
  const PluginRecord& plugin = RequireEffect(options.effect);
  const EffectDescriptor& effect = plugin.descriptor;

  NoWindows windows;
  const std::unique_ptr<EffectInstance> instance = EffectInstance::Create(plugin, windows);
  if (!instance) throw RuntimeError(std::string(effect.name) + ": cannot create the engine");
  const AppliedSettings applied = ApplySettings(*instance, options, notes);

  Descriptor standardInput;
  if (fromStandardInput) standardInput = SeekableStandardInput();
  AudioFile input = fromStandardInput ? AudioFile::OpenRead(standardInput.Get(), inputName)
                                      : AudioFile::OpenRead(options.input);
  if (input.EndsEarly()) {
    notes << "velmora: warning: " << inputName << ": premature end of file; rendering the "
          << input.Frames() << " frames it holds\n";
  }
  // Beyond these the buffers an effect sizes by the rate are either useless
  // or absurd; a damaged header is the usual cause.
  if (input.SampleRate() < kMinSampleRate || input.SampleRate() > kMaxSampleRate) {
    throw RuntimeError(inputName + ": sample rate " + std::to_string(input.SampleRate()) +
                       " Hz is outside the " + std::to_string(kMinSampleRate) + " to " +
                       std::to_string(kMaxSampleRate) + " Hz the renderer supports");
  }
  if (options.monoOutputChannels != 0) {
    if (effect.channelRule != ChannelRule::kMonoSelectable) {
      notes << "velmora: note: --mono-out has no effect on " << effect.name << ", whose output "
            << (effect.channelRule == ChannelRule::kAlwaysStereo ? "is always stereo"
                                                                 : "has the input's channels")
            << '\n';
    } else if (input.Channels() != 1) {
      notes << "velmora: note: --mono-out has no effect: " << inputName << " is not mono; "
            << effect.name << "'s output for it is stereo\n";
    }
  }
  // --type decides, else the name's extension, else (standard output has
  // none) WAV, else the input's container.
  const int container =
      !options.type.empty() ? ContainerForPath("out." + options.type)
      : toStandardOutput    ? SF_FORMAT_WAV
                            : RequireOutputContainer(options.output, input.Format() & SF_FORMAT_TYPEMASK);
  const int outputSubtype =
      OutputSubtype(input.Format(), container, options.bits, options.encoding);
  const int outputFileFormat = container | outputSubtype;
  // The effect sees 16-bit samples when the file is 16-bit in and out, as a
  // filter between 16-bit pins does; every other format reaches it as 32-bit
  // float, as a filter between float pins does.
  const bool sixteenBitPath =
      (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && outputSubtype == SF_FORMAT_PCM_16;
  const WaveFormatBlock inputBlock = BlockForSoundFile(
      sixteenBitPath ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT, input.SampleRate(), input.Channels());
  const NegotiatedFormats formats =
      NegotiateFormats(effect, inputBlock, MonoOutputChannels(*instance, options.monoOutputChannels),
                       inputName, SampleFormatName(input.Format()));
  const ConnectedFormat& inFormat = formats.input;
  const ConnectedFormat& outFormat = formats.output;

  instance->SetFormat(0, inFormat);
  instance->SetFormat(1, outFormat);
  IEffectProcessor* processor = &instance->Processor();

  // A file is written under a temporary name and renamed when complete;
  // standard output gets the complete file from a temporary one.
  std::optional<PartialOutput> partial;
  Descriptor standardOutput;
  if (toStandardOutput) {
    standardOutput = AnonymousFile(outputName);
  } else {
    partial.emplace(options.output);
  }
  AudioFile output =
      toStandardOutput
          ? AudioFile::Create(standardOutput.Get(), outputFileFormat, outFormat.sampleRate,
                              outFormat.channels, outputName)
          : AudioFile::Create(partial->TemporaryPath(), outputFileFormat, outFormat.sampleRate,
                              outFormat.channels, options.output);

  // Every buffer of the stream, allocated once before it starts.
  MemorySample inputSample(static_cast<std::int32_t>(options.blockFrames * inFormat.blockAlign));
  FileSink fileSink(output, outFormat, outputSubtype);
  ProgressLine progress(!options.quiet, effect.name, static_cast<std::uint64_t>(input.Frames()),
                        inFormat.sampleRate);
  ProgressSink sink(fileSink, progress);
  OutputPort port(OutputSampleSize(options.blockFrames, inFormat, outFormat),
                  OutputSampleSize(kDrainBlockFrames, inFormat, outFormat), outFormat, sink);

  const auto started = std::chrono::steady_clock::now();
  const HRESULT startResult = processor->StartStreaming();
  StreamingScope streaming(*processor);
  // A compressor whose engine cannot be prepared reports 14, which a host
  // takes for success and then streams unprocessed audio; here it fails.
  if (FAILED(startResult)) {
    throw RuntimeError(std::string(effect.name) + ": cannot start streaming: " +
                       Reason(startResult));
  }
  if (plugin.KeepsParametersInEngine() && startResult != S_OK) {
    throw RuntimeError(std::string(effect.name) + ": cannot start streaming: its engine cannot "
                       "be prepared at " + std::to_string(inFormat.sampleRate) + " Hz");
  }

  StreamCounts counts;
  counts = ReceiveAll(input, inputName, inputSample, options.blockFrames, port, *processor,
                      plugin.receiveModel, inFormat, outFormat, outputName, output, progress);
  if (counts.nonFiniteIn != 0) {
    notes << "velmora: warning: " << inputName << " holds " << counts.nonFiniteIn
          << " non-finite sample" << (counts.nonFiniteIn == 1 ? "" : "s")
          << " (NaN or infinity); the effect took " << (counts.nonFiniteIn == 1 ? "it" : "them")
          << " as silence\n";
  }
  switch (plugin.receiveModel) {
    case ReceiveModel::kSeparateWithTail: {
      const auto limit =
          static_cast<std::uint64_t>(std::llround(options.maxTailSeconds * inFormat.sampleRate));
      port.BeginTail(limit);
      sink.BeginTail();
      fileSink.BeginTail();
      const HRESULT hr = DrainToEndOfStream(port, *processor, inFormat, outFormat);
      if (port.SinkFailed()) throw RuntimeError(CannotWrite(outputName, output.WriteError()));
      const bool stoppedAtLimit = hr == kPortStopped && port.TailCut();
      if (FAILED(hr) && !stoppedAtLimit) {
        throw RuntimeError("draining the tail failed: " + Reason(hr));
      }
      break;
    }
    case ReceiveModel::kSeparateNoTail:
    case ReceiveModel::kInPlace:
      break;  // no tail: the end of the stream passes straight on
  }
  // Meters are read before streaming stops, which resets them.
  std::vector<std::pair<std::string, double>> meters;
  for (std::size_t slot = 0; slot < plugin.MeterCount(); ++slot) {
    meters.emplace_back(plugin.meterNames[slot], instance->Control().ReadMeterLevel(slot));
  }
  streaming.Stop();
  progress.Finish();
  // A tail that died away ends with whatever silence the engine's last
  // block held: the output ends with its last frame of sound instead. A tail
  // cut at the limit is still sounding, and keeps every frame up to there.
  const std::uint64_t kept = port.TailCut() ? fileSink.FramesWritten() : fileSink.AudibleEnd();
  const std::uint64_t silenceCut = fileSink.FramesWritten() - kept;
  const bool trimmed = silenceCut > 0 && output.Truncate(kept);
  if (silenceCut > 0 && !trimmed) {
    notes << "velmora: note: " << outputName << " cannot be shortened here; it keeps the "
          << silenceCut << " frames of silence that end the tail\n";
  }
  output.Close();
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (options.savePreset) {
    SavePreset(instance->Control(), plugin, *options.savePreset);
  }
  if (toStandardOutput) {
    CopyToStandardOutput(standardOutput.Get());
  } else {
    partial->Commit();
  }

  RenderSummary summary;
  summary.effect = effect.name;
  summary.displayName = effect.displayName;
  summary.settings = applied.description;
  summary.input = inputName;
  summary.output = outputName;
  summary.inputFormat = Describe(input.Format(), inFormat.channels, inFormat.sampleRate);
  summary.outputFormat = Describe(outputFileFormat, outFormat.channels, outFormat.sampleRate);
  summary.sampleRate = inFormat.sampleRate;
  summary.inputChannels = inFormat.channels;
  summary.outputChannels = outFormat.channels;
  summary.inputBits = BitsOfSubtype(input.Format());
  summary.floatInput = (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
                       (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
  summary.nonFiniteIn = counts.nonFiniteIn;
  summary.framesIn = counts.framesIn;
  summary.framesOut = trimmed ? kept : port.FramesDelivered();
  summary.tailFrames = summary.framesOut - counts.framesIn;
  summary.silenceCut = trimmed ? silenceCut : 0;
  summary.tailCut = port.TailCut();
  summary.maxTailSeconds = options.maxTailSeconds;
  summary.peaks = fileSink.Peaks();
  summary.clipped = fileSink.Clipped();
  summary.floatOutput = outputSubtype == SF_FORMAT_FLOAT || outputSubtype == SF_FORMAT_DOUBLE;
  summary.outputBits = BitsOfSubtype(outputSubtype);
  summary.meters = std::move(meters);
  summary.wallSeconds = wallSeconds;
  return summary;
}

}  // namespace velmora::cli
