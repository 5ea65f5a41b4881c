#include "render.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio_file.h"
#include "cli_error.h"
#include "effect_setup.h"
#include "error_words.h"
#include "host_buffers.h"
#include "media_formats.h"
#include "partial_output.h"
#include "progress.h"
#include "shell/finite_sample.h"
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

// Channels for a mono input where the effect lets the user choose: the
// option when given, else the effect's own setting.
std::uint16_t MonoOutputChannels(EffectInstance& instance, std::uint16_t option) {
  return option != 0 ? option : instance.MonoOutputChannels();
}

// Stamps a media sample as a source filter would: times from the frames
// that came before it, a sync point, and a discontinuity on the first.
void StampSample(MemorySample& sample, std::uint64_t framesBefore, std::size_t frames,
                 const ConnectedFormat& format) {
  const MediaTime start =
      static_cast<MediaTime>(framesBefore) * kUnitsPerSecond / format.sampleRate;
  const MediaTime stop =
      static_cast<MediaTime>(framesBefore + frames) * kUnitsPerSecond / format.sampleRate;
  sample.SetTime(&start, &stop);
  sample.SetSyncPoint(true);
  sample.SetDiscontinuity(framesBefore == 0);
}

// One effect of the chain, hosted as a filter in a graph is: its own
// settings, formats, output pin and streaming state.
struct Stage {
  const RenderOptions* options = nullptr;
  const PluginRecord* plugin = nullptr;
  std::unique_ptr<EffectInstance> instance;
  AppliedSettings applied;
  ConnectedFormat inFormat{};
  ConnectedFormat outFormat{};
  IEffectProcessor* processor = nullptr;
  std::unique_ptr<OutputPort> port;
  std::unique_ptr<StreamingScope> streaming;

  const char* Name() const { return plugin->descriptor.name; }
  bool HasTail() const { return plugin->receiveModel == ReceiveModel::kSeparateWithTail; }
  HRESULT Receive(MemorySample& sample) {
    return plugin->receiveModel == ReceiveModel::kInPlace
               ? ReceiveInPlace(sample, *port, *processor, inFormat)
               : ReceiveSample(sample, *port, *processor, inFormat, outFormat);
  }
};

// Hands what one effect delivers to the next as that one's media samples,
// in blocks of the same frames as a file of the first effect's output read
// with --block would give. While the first drains its tail, what is silence
// is held back until sound follows it: the tail ends at its last sound, as
// that file's would, and the next effect gets exactly what the file holds.
class StageLink final : public ISampleSink {
 public:
  StageLink(Stage& next, std::uint32_t blockFrames)
      : next_(next),
        blockFrames_(blockFrames),
        align_(next.inFormat.blockAlign),
        sample_(static_cast<std::int32_t>(std::uint64_t{blockFrames} * next.inFormat.blockAlign)),
        hold_(next.inFormat) {}

  bool Write(const std::uint8_t* data, std::uint32_t frames) override {
    const auto append = [this](const std::uint8_t* d, std::uint32_t n) { return Append(d, n); };
    return holding_ ? hold_.Take(data, frames, append) : Append(data, frames);
  }

  void BeginTail() { holding_ = true; }
  // The first effect's stream has ended: what is held goes on when its tail
  // was cut at the limit (it was still sounding) and is dropped when it died
  // away; then the last, shorter block goes on.
  bool EndOfStream(bool cutAtLimit) {
    holding_ = false;
    const auto append = [this](const std::uint8_t* d, std::uint32_t n) { return Append(d, n); };
    if (cutAtLimit && !hold_.Release(append)) return false;
    hold_.Drop();
    return fill_ == 0 || PassBlock();
  }
  HRESULT Failure() const { return failure_; }
  std::uint64_t FramesPassed() const { return framesPassed_; }

 private:
  bool Append(const std::uint8_t* data, std::uint32_t frames) {
    while (frames > 0) {
      const std::uint32_t n = std::min(frames, blockFrames_ - fill_);
      std::memcpy(sample_.Data() + std::size_t{fill_} * align_, data, std::size_t{n} * align_);
      fill_ += n;
      data += std::size_t{n} * align_;
      frames -= n;
      if (fill_ == blockFrames_ && !PassBlock()) return false;
    }
    return true;
  }

  bool PassBlock() {
    const std::uint32_t frames = std::exchange(fill_, 0);
    sample_.Reset();
    sample_.SetActualDataLength(static_cast<std::int32_t>(std::size_t{frames} * align_));
    StampSample(sample_, framesPassed_, frames, next_.inFormat);
    const HRESULT hr = next_.Receive(sample_);
    if (FAILED(hr)) {
      failure_ = hr;
      return false;
    }
    framesPassed_ += frames;
    return true;
  }

  Stage& next_;
  std::uint32_t blockFrames_;
  std::size_t align_;
  MemorySample sample_;
  std::uint32_t fill_ = 0;  // frames waiting in sample_
  SilenceHold hold_;
  bool holding_ = false;
  HRESULT failure_ = S_OK;
  std::uint64_t framesPassed_ = 0;
};

// Why a stage's pin could not deliver: a later effect failed on what it
// passed on, or the file would not take it.
class ChainFailure {
 public:
  ChainFailure(std::vector<Stage>& stages, std::vector<std::unique_ptr<StageLink>>& links,
               const std::string& outputName, const FileSink& output)
      : stages_(stages), links_(links), outputName_(outputName), output_(output) {}

  // Throws for a failed delivery out of stage k or after it, naming the
  // deepest failure, where it began; else for hr itself.
  void Check(std::size_t k, HRESULT hr, const std::string& doing) const {
    if (stages_.back().port->SinkFailed()) {
      throw RuntimeError(CannotWrite(outputName_, output_.WriteError()));
    }
    for (std::size_t j = links_.size(); j > k; --j) {
      const StageLink& link = *links_[j - 1];
      if (FAILED(link.Failure())) {
        throw RuntimeError(std::string(stages_[j].Name()) +
                           ": processing failed at its input frame " +
                           std::to_string(link.FramesPassed()) + ": " + Reason(link.Failure()));
      }
    }
    if (FAILED(hr)) {
      throw RuntimeError(std::string(stages_[k].Name()) + ": " + doing + ": " + Reason(hr));
    }
  }

 private:
  std::vector<Stage>& stages_;
  std::vector<std::unique_ptr<StageLink>>& links_;
  const std::string& outputName_;
  const FileSink& output_;
};

// Reads the whole input into media samples of blockFrames frames and hands
// each to the first effect's receive step.
StreamCounts ReceiveAll(AudioFile& input, const std::string& inputName, MemorySample& sample,
                        std::uint32_t blockFrames, Stage& first, const ChainFailure& failure,
                        ProgressLine& progress) {
  const ConnectedFormat& inFormat = first.inFormat;
  StreamCounts counts;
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
    StampSample(sample, counts.framesIn, frames, inFormat);
    const HRESULT hr = first.Receive(sample);
    failure.Check(0, hr, "processing failed at input frame " + std::to_string(counts.framesIn));
    counts.framesIn += frames;
    progress.Input(counts.framesIn);
  }
  if (const std::string error = input.Error(); !error.empty()) {
    throw RuntimeError(CannotRead(inputName, error + " (after frame " +
                                                 std::to_string(counts.framesIn) + ")"));
  }
  return counts;
}

// Notes a --mono-out that cannot apply to this effect and input.
void NoteMonoOutput(const RenderOptions& options, const EffectDescriptor& effect,
                    int inputChannels, const std::string& inputName, std::ostream& notes) {
  if (options.monoOutputChannels == 0) return;
  if (effect.channelRule != ChannelRule::kMonoSelectable) {
    notes << "velmora: note: --mono-out has no effect on " << effect.name << ", whose output "
          << (effect.channelRule == ChannelRule::kAlwaysStereo ? "is always stereo"
                                                               : "has the input's channels")
          << '\n';
  } else if (inputChannels != 1) {
    notes << "velmora: note: --mono-out has no effect: " << inputName << " is not mono; "
          << effect.name << "'s output for it is stereo\n";
  }
}

WaveFormatBlock BlockForConnected(const ConnectedFormat& format) {
  return BlockForSoundFile(format.formatTag == kFormatTagPcm ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT,
                           format.sampleRate, format.channels);
}

}  // namespace

RenderSummary RenderFile(const RenderOptions& options, std::ostream& notes) {
  const bool fromStandardInput = options.input == kStandardStream;
  const bool toStandardOutput = options.output == kStandardStream;
  const std::string inputName = fromStandardInput ? kStandardInputName : options.input.string();
  const std::string outputName = toStandardOutput ? kStandardOutputName : options.output.string();

  // Sound is no use on a terminal, and can leave it in a strange state.
  if (toStandardOutput && ::isatty(STDOUT_FILENO) != 0) {
    throw UsageError("render: standard output is a terminal; name an OUTPUT file or pipe the "
                     "sound on (e.g. '| sox -t wav - out.flac')");
  }

  // Every effect is made and set up, in order, before any file is touched.
  NoWindows windows;
  std::vector<Stage> stages(1 + options.chain.size());
  for (std::size_t k = 0; k < stages.size(); ++k) {
    Stage& stage = stages[k];
    stage.options = k == 0 ? &options : &options.chain[k - 1];
    stage.plugin = &RequireEffect(stage.options->effect);
    stage.instance = EffectInstance::Create(*stage.plugin, windows);
    if (!stage.instance) throw RuntimeError(std::string(stage.Name()) + ": cannot create the engine");
    stage.applied = ApplySettings(*stage.instance, *stage.options, notes);
  }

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
  // --type decides, else the name's extension, else (standard output has
  // none) WAV, else the input's container.
  const int container =
      !options.type.empty() ? ContainerForPath("out." + options.type)
      : toStandardOutput    ? SF_FORMAT_WAV
                            : RequireOutputContainer(options.output, input.Format() & SF_FORMAT_TYPEMASK);
  const int outputSubtype =
      OutputSubtype(input.Format(), container, options.bits, options.encoding);
  const int outputFileFormat = container | outputSubtype;
  // The effects see 16-bit samples when the file is 16-bit in and out, as
  // filters between 16-bit pins do; every other format reaches them as
  // 32-bit float, as filters between float pins do.
  const bool sixteenBitPath =
      (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && outputSubtype == SF_FORMAT_PCM_16;

  // Each effect connects to what the one before it delivers.
  WaveFormatBlock block = BlockForSoundFile(
      sixteenBitPath ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT, input.SampleRate(), input.Channels());
  std::string fromName = inputName;
  std::string formatName = SampleFormatName(input.Format());
  for (Stage& stage : stages) {
    const EffectDescriptor& effect = stage.plugin->descriptor;
    NoteMonoOutput(*stage.options, effect, ReadWaveFields(block.data()).channels, fromName, notes);
    const NegotiatedFormats formats = NegotiateFormats(
        effect, block, MonoOutputChannels(*stage.instance, stage.options->monoOutputChannels),
        fromName, formatName);
    stage.inFormat = formats.input;
    stage.outFormat = formats.output;
    stage.instance->SetFormat(0, stage.inFormat);
    stage.instance->SetFormat(1, stage.outFormat);
    stage.processor = &stage.instance->Processor();
    block = BlockForConnected(stage.outFormat);
    fromName = std::string("the output of ") + effect.name;
    formatName = SampleFormatName(stage.outFormat.formatTag == kFormatTagPcm ? SF_FORMAT_PCM_16
                                                                             : SF_FORMAT_FLOAT);
  }
  const ConnectedFormat& outFormat = stages.back().outFormat;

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

  // Every buffer of the stream, allocated once before it starts: each pin
  // holds what its effect may deliver for the largest sample it is given.
  MemorySample inputSample(
      static_cast<std::int32_t>(options.blockFrames * stages.front().inFormat.blockAlign));
  FileSink fileSink(output, outFormat, outputSubtype);
  ProgressLine progress(!options.quiet, stages.size() == 1 ? stages.front().Name() : "chain",
                        static_cast<std::uint64_t>(input.Frames()), stages.front().inFormat.sampleRate);
  ProgressSink sink(fileSink, progress);
  // Every effect gets samples of --block frames, from the file or from the
  // effect before it.
  std::vector<std::unique_ptr<StageLink>> links;
  for (std::size_t k = 0; k < stages.size(); ++k) {
    Stage& stage = stages[k];
    ISampleSink* target = &sink;
    if (k + 1 < stages.size()) {
      links.push_back(std::make_unique<StageLink>(stages[k + 1], options.blockFrames));
      target = links.back().get();
    }
    stage.port = std::make_unique<OutputPort>(
        OutputSampleSize(options.blockFrames, stage.inFormat, stage.outFormat),
        OutputSampleSize(kDrainBlockFrames, stage.inFormat, stage.outFormat), stage.outFormat,
        *target);
  }
  const ChainFailure failure(stages, links, outputName, fileSink);

  const auto started = std::chrono::steady_clock::now();
  for (Stage& stage : stages) {
    const HRESULT startResult = stage.processor->StartStreaming();
    stage.streaming = std::make_unique<StreamingScope>(*stage.processor);
    // A compressor whose engine cannot be prepared reports 14, which a host
    // takes for success and then streams unprocessed audio; here it fails.
    if (FAILED(startResult)) {
      throw RuntimeError(std::string(stage.Name()) + ": cannot start streaming: " +
                         Reason(startResult));
    }
    if (stage.plugin->KeepsParametersInEngine() && startResult != S_OK) {
      throw RuntimeError(std::string(stage.Name()) + ": cannot start streaming: its engine cannot "
                         "be prepared at " + std::to_string(stage.inFormat.sampleRate) + " Hz");
    }
  }

  const StreamCounts counts = ReceiveAll(input, inputName, inputSample, options.blockFrames,
                                         stages.front(), failure, progress);
  if (counts.nonFiniteIn != 0) {
    notes << "velmora: warning: " << inputName << " holds " << counts.nonFiniteIn
          << " non-finite sample" << (counts.nonFiniteIn == 1 ? "" : "s")
          << " (NaN or infinity); the effect took " << (counts.nonFiniteIn == 1 ? "it" : "them")
          << " as silence\n";
  }
  // The end of the stream passes down the chain: each effect with a tail
  // drains it, through the effects after it, before the next one ends.
  sink.BeginTail();
  for (std::size_t k = 0; k < stages.size(); ++k) {
    Stage& stage = stages[k];
    const bool last = k + 1 == stages.size();
    if (!stage.HasTail()) {
      if (!last && !links[k]->EndOfStream(false)) failure.Check(k, S_OK, "");
      continue;
    }
    const auto limit = static_cast<std::uint64_t>(
        std::llround(options.maxTailSeconds * stage.inFormat.sampleRate));
    stage.port->BeginTail(limit);
    if (last) {
      fileSink.BeginTail();
    } else {
      links[k]->BeginTail();
    }
    const HRESULT hr = DrainToEndOfStream(*stage.port, *stage.processor, stage.inFormat,
                                          stage.outFormat);
    const bool stoppedAtLimit = hr == kPortStopped && stage.port->TailCut();
    failure.Check(k, stoppedAtLimit ? S_OK : hr, "draining the tail failed");
    const bool ended = last ? fileSink.EndTail(stage.port->TailCut())
                            : links[k]->EndOfStream(stage.port->TailCut());
    if (!ended && last) throw RuntimeError(CannotWrite(outputName, fileSink.WriteError()));
    if (!ended) failure.Check(k, S_OK, "");
  }
  // Meters are read before streaming stops, which resets them.
  std::vector<StageSummary> stageSummaries;
  for (Stage& stage : stages) {
    StageSummary summary;
    summary.effect = stage.Name();
    summary.displayName = stage.plugin->descriptor.displayName;
    summary.settings = stage.applied.description;
    for (std::size_t slot = 0; slot < stage.plugin->MeterCount(); ++slot) {
      summary.meters.emplace_back(stage.plugin->meterNames[slot],
                                  stage.instance->Control().ReadMeterLevel(slot));
    }
    summary.tailCut = stage.port->TailCut();
    stageSummaries.push_back(std::move(summary));
  }
  for (Stage& stage : stages) stage.streaming->Stop();
  progress.Finish();
  if (!fileSink.Finish()) throw RuntimeError(CannotWrite(outputName, fileSink.WriteError()));
  output.Close();
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  for (Stage& stage : stages) {
    if (stage.options->savePreset) {
      SavePreset(stage.instance->Control(), *stage.plugin, *stage.options->savePreset);
    }
  }
  if (toStandardOutput) {
    CopyToStandardOutput(standardOutput.Get());
  } else {
    partial->Commit();
  }

  RenderSummary summary;
  summary.effect = stageSummaries.front().effect;
  summary.displayName = stageSummaries.front().displayName;
  summary.settings = stageSummaries.front().settings;
  summary.meters = stageSummaries.front().meters;
  summary.stages = std::move(stageSummaries);
  summary.input = inputName;
  summary.output = outputName;
  summary.inputFormat = Describe(input.Format(), stages.front().inFormat.channels,
                                 stages.front().inFormat.sampleRate);
  summary.outputFormat = Describe(outputFileFormat, outFormat.channels, outFormat.sampleRate);
  summary.sampleRate = stages.front().inFormat.sampleRate;
  summary.inputChannels = stages.front().inFormat.channels;
  summary.outputChannels = outFormat.channels;
  summary.inputBits = BitsOfSubtype(input.Format());
  summary.floatInput = (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
                       (input.Format() & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
  summary.nonFiniteIn = counts.nonFiniteIn;
  summary.framesIn = counts.framesIn;
  summary.framesOut = fileSink.FramesWritten();
  summary.tailFrames = summary.framesOut - counts.framesIn;
  summary.silenceCut = fileSink.SilenceDropped();
  summary.tailCut = false;
  for (const StageSummary& stage : summary.stages) summary.tailCut = summary.tailCut || stage.tailCut;
  summary.maxTailSeconds = options.maxTailSeconds;
  summary.peaks = fileSink.Peaks();
  summary.clipped = fileSink.Clipped();
  summary.floatOutput = outputSubtype == SF_FORMAT_FLOAT || outputSubtype == SF_FORMAT_DOUBLE;
  summary.outputBits = BitsOfSubtype(outputSubtype);
  summary.wallSeconds = wallSeconds;
  return summary;
}

}  // namespace velmora::cli
