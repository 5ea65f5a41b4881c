// The Echorin filter's pins and states without a graph.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Pins

TEST_F(FilterTest, EnumeratesInputThenOutput) {
  // The enumerator must list the input first and the output second.
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
  IPin* found[3] = {};
  ULONG fetched = 0;
  // Asking for three pins when only two exist returns S_FALSE and the count actually fetched.
  EXPECT_EQ(pins->Next(3, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // Adopt takes over the reference Next already added, so no extra AddRef is made that would stop
  // the count reaching 0 in TearDown.
  ComPtr<IPin> input = ComPtr<IPin>::Adopt(found[0]);
  ComPtr<IPin> output = ComPtr<IPin>::Adopt(found[1]);

  const struct {
    IPin* pin;
    const wchar_t* name;
    PIN_DIRECTION direction;
  } expected[] = {{input.Get(), L"Input", PINDIR_INPUT}, {output.Get(), L"Output", PINDIR_OUTPUT}};
  for (const auto& e : expected) {
    PIN_INFO info{};
    ASSERT_EQ(e.pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, e.name);
    EXPECT_EQ(info.dir, e.direction);
    EXPECT_EQ(info.pFilter, filter.Get());
    // QueryPinInfo adds a reference to the owning filter; it must be released, or the fixture's
    // final Release would not return 0.
    if (info.pFilter != nullptr) info.pFilter->Release();
    PIN_DIRECTION direction{};
    EXPECT_EQ(e.pin->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, e.direction);
    LPWSTR id = nullptr;
    ASSERT_EQ(e.pin->QueryId(&id), S_OK);
    EXPECT_STREQ(id, e.name);
    // The id is allocated with task memory, which the caller frees.
    CoTaskMemFree(id);
    ComPtr<IPin> byName;
    EXPECT_EQ(filter->FindPin(e.name, byName.Put()), S_OK);
    // FindPin returns the very pin object the enumerator gave, not a new one.
    EXPECT_EQ(byName.Get(), e.pin) << "the same pin every time";
  }

  // Set to a nonzero value first, to prove that Next writes 0 when the enumerator is exhausted.
  fetched = 7;
  EXPECT_EQ(pins->Next(1, found, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // A request for more than one item with a null count is refused, since there would be nowhere to
  // report a partial fetch.
  EXPECT_EQ(pins->Next(2, found, nullptr), E_POINTER);
  EXPECT_EQ(pins->Reset(), S_OK);
  // After Reset and Skip(1) the position is on the output pin; the clone copies that position.
  EXPECT_EQ(pins->Skip(1), S_OK);
  ComPtr<IEnumPins> clone;
  ASSERT_EQ(pins->Clone(clone.Put()), S_OK);
  ComPtr<IPin> next;
  EXPECT_EQ(clone->Next(1, next.Put(), nullptr), S_OK);
  EXPECT_EQ(next.Get(), output.Get());
  // From position 1, only one pin remains, so skipping two returns S_FALSE.
  EXPECT_EQ(pins->Skip(2), S_FALSE);
}

TEST_F(FilterTest, FindPinKnowsOnlyTheTwoNames) {
  // A dummy nonzero pointer shows that a failed lookup clears the out parameter.
  IPin* pin = reinterpret_cast<IPin*>(1);
  // Matching is exact and case-sensitive, so a lower-case name is not found.
  EXPECT_EQ(filter->FindPin(L"input", &pin), VFW_E_NOT_FOUND);
  EXPECT_EQ(pin, nullptr);
  EXPECT_EQ(filter->FindPin(L"Output 2", &pin), VFW_E_NOT_FOUND);
  EXPECT_EQ(filter->FindPin(L"", &pin), VFW_E_NOT_FOUND);
}

TEST_F(FilterTest, UnconnectedPinsSayNotConnected) {
  for (const wchar_t* name : {L"Input", L"Output"}) {
    ComPtr<IPin> pin = Pin(name);
    // Preset to a nonzero value so the check proves ConnectedTo clears it.
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(peer, nullptr);
    AM_MEDIA_TYPE type{};
    EXPECT_EQ(pin->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pin->ConnectedTo(nullptr), E_POINTER);
    EXPECT_EQ(pin->ConnectionMediaType(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryPinInfo(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryDirection(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryId(nullptr), E_POINTER);
    EXPECT_EQ(pin->EnumMediaTypes(nullptr), E_POINTER);
    // Disconnecting a pin that is not connected returns S_FALSE, not an error.
    EXPECT_EQ(pin->Disconnect(), S_FALSE);

    // Neither pin lists a type: the input has no preference, the output's
    // follow from an input that is not there.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE* listed = nullptr;
    ULONG fetched = 3;
    EXPECT_EQ(types->Next(1, &listed, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
  }
  // The input rejects stream calls while unconnected; the output rejects EndOfStream because that
  // call belongs to input pins.
  EXPECT_EQ(Pin(L"Input")->EndOfStream(), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Pin(L"Input")->BeginFlush(), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Pin(L"Output")->EndOfStream(), E_UNEXPECTED);
  EXPECT_EQ(Pin(L"Output")->Connect(nullptr, nullptr), E_POINTER);
}

TEST_F(FilterTest, InputAcceptsSixteenBitAndFloatMonoOrStereo) {
  ComPtr<IPin> input = Pin(L"Input");
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()), S_OK);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 1, 22050, 16).Get()), S_OK);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32).Get()), S_OK);
  // The fifth argument is the format size. 16 is accepted here, as well as the default 18.
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 192000, 16, 16).Get()), S_OK);

  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 8).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 24).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 32).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 64).Get()), S_FALSE);
  // An extensible format with a 40-byte block is refused even though it has 16 bits and two
  // channels.
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 16, 40).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 3, 44100, 16).Get()), S_FALSE);
  // A 14-byte format block, shorter than the 16 accepted above, is refused.
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16, 14).Get()), S_FALSE);
  EXPECT_EQ(
      input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Major(MEDIATYPE_Video).Get()),
      S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Compressed().Get()),
            S_FALSE);
  EXPECT_EQ(input->QueryAccept(nullptr), E_POINTER);

  // The output's types derive from the input's connection, so with none it accepts nothing.
  EXPECT_EQ(Pin(L"Output")->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()), S_FALSE)
      << "no output type before the input is connected";
}

TEST_F(FilterTest, PinsAnswerTheirOwnInterfaces) {
  ComPtr<IPin> input = Pin(L"Input");
  ComPtr<IPin> output = Pin(L"Output");
  void* object = nullptr;
  // Only the input exposes IMemInputPin; it is released at once through a raw pointer so that no
  // count is left.
  EXPECT_EQ(input->QueryInterface(IID_IMemInputPin, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  for (const IID* iid : {&IID_IMediaSeeking, &IID_IMediaPosition, &IID_IQualityControl}) {
    EXPECT_EQ(input->QueryInterface(*iid, &object), E_NOINTERFACE);
    // A refused query clears the out pointer.
    EXPECT_EQ(object, nullptr);
  }
  ComPtr<IUnknown> outputIdentity;
  ASSERT_EQ(output->QueryInterface(IID_IUnknown, outputIdentity.PutVoid()), S_OK);
  // The output's seeking, position and quality interfaces must all lead back to the same IUnknown
  // as the pin, so COM identity holds.
  for (const IID* iid : {&IID_IMediaSeeking, &IID_IMediaPosition, &IID_IQualityControl}) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(output->QueryInterface(*iid, part.PutVoid()), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
    EXPECT_EQ(back.Get(), outputIdentity.Get());
  }
  EXPECT_EQ(output->QueryInterface(IID_IMemInputPin, &object), E_NOINTERFACE);

  // Position questions go upstream, and there is no upstream yet.
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(output->QueryInterface(IID_IMediaPosition, position.PutVoid()), S_OK);
  REFTIME length = 0;
  EXPECT_EQ(position->get_Duration(&length), VFW_E_NOT_CONNECTED);

  ComPtr<IMemInputPin> memory;
  ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);
  // The input reports that Receive may block.
  EXPECT_EQ(memory->ReceiveCanBlock(), S_OK);
  ALLOCATOR_PROPERTIES requirements{};
  EXPECT_EQ(memory->GetAllocatorRequirements(&requirements), E_NOTIMPL);
  ComPtr<IMemAllocator> allocator;
  // An allocator is handed out even before any connection exists.
  EXPECT_EQ(memory->GetAllocator(allocator.Put()), S_OK);
  EXPECT_TRUE(allocator);
}

// --- States

TEST_F(FilterTest, ChangesStateWithoutConnections) {
  // Preset to Running to prove that GetState writes Stopped for a new filter.
  FILTER_STATE state = State_Running;
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // Capture-free lambdas convert to plain function pointers, which lets each step sit in one table
  // with its expected state; the table ends with a repeated Stop, which must also succeed.
  const struct {
    HRESULT (*change)(IBaseFilter*);
    FILTER_STATE after;
  } steps[] = {
      {[](IBaseFilter* f) { return f->Pause(); }, State_Paused},
      {[](IBaseFilter* f) { return f->Run(0); }, State_Running},
      {[](IBaseFilter* f) { return f->Pause(); }, State_Paused},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
      {[](IBaseFilter* f) { return f->Run(1000); }, State_Running},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(step.change(filter.Get()), S_OK);
    // With no pins connected, each change completes at once, so even an INFINITE wait returns
    // S_OK.
    EXPECT_EQ(filter->GetState(INFINITE, &state), S_OK);
    EXPECT_EQ(state, step.after);
  }
}

TEST_F(FilterTest, KeepsItsClockAndGraphName) {
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                             clock.PutVoid()),
            S_OK);
  ComPtr<IReferenceClock> held;
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  // A new filter has no clock, and GetSyncSource returns a null pointer with S_OK.
  EXPECT_FALSE(held);
  EXPECT_EQ(filter->SetSyncSource(clock.Get()), S_OK);
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), clock.Get());
  // The test's extra reference is dropped first, so that only the clock's own reference can
  // remain.
  held.Reset();
  EXPECT_EQ(filter->SetSyncSource(nullptr), S_OK);
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  EXPECT_FALSE(held);
  // A count of 0 after this Release shows the filter dropped its reference when the source was set
  // to null.
  EXPECT_EQ(clock.Detach()->Release(), 0u) << "the filter let go of the clock";

  FILTER_INFO info{};
  ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"");
  EXPECT_EQ(info.pGraph, nullptr);
  // The name is stored even with no graph, and since pGraph stays null there is nothing to
  // release.
  ASSERT_EQ(filter->JoinFilterGraph(nullptr, L"Echo one"), S_OK);
  ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Echo one");
  EXPECT_EQ(info.pGraph, nullptr);
}
}  // namespace
}  // namespace velmora::win::test
