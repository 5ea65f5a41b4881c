// The DirectShow kit (tools/dshow_kit) as the Wine tests name it.
#pragma once

#include "shell/com_ptr.h"
#include "tools/dshow_kit/graph.h"
#include "tools/dshow_kit/media_type.h"
#include "tools/dshow_kit/sink.h"
#include "tools/dshow_kit/source.h"

// Named one by one, so they come before the portable core's names of the
// same spelling (WaveFields).
namespace velmora::wine_test {
using dshow_kit::MediaType;
using dshow_kit::CopyMediaType;
using dshow_kit::FreeMediaTypeFields;
using dshow_kit::FreeTaskMediaType;
using dshow_kit::WaveSpec;
using dshow_kit::MakeWaveType;
using dshow_kit::Pcm16;
using dshow_kit::Float32;
using dshow_kit::Extensible16;
using dshow_kit::WaveFields;
using dshow_kit::FieldsOf;
using dshow_kit::TestPinBase;
using dshow_kit::TestFilterBase;
using dshow_kit::PinEnumerator;
using dshow_kit::TypeEnumerator;
using dshow_kit::TaskString;
using dshow_kit::SampleSpec;
using dshow_kit::SourceConfig;
using dshow_kit::DeliveredBuffer;
using dshow_kit::SeekRecord;
using dshow_kit::SourceOutputPin;
using dshow_kit::TestSource;
using dshow_kit::ReceivedSample;
using dshow_kit::SegmentRecord;
using dshow_kit::SinkConfig;
using dshow_kit::SinkInputPin;
using dshow_kit::TestSink;
using dshow_kit::Hex;
using dshow_kit::FindFilterPins;
using dshow_kit::FindPin;
using dshow_kit::ConnectFilters;
using dshow_kit::RunToCompletion;
}  // namespace velmora::wine_test
