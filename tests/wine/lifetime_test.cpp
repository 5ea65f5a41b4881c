// Lifetime: a thousand create, connect, run, stop and release cycles leave
// no growth in private memory and let the module unload; live objects and
// server locks keep it loaded.
#include <dshow.h>
#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "echorin_module.h"
#include "graph_test_support.h"
#include "memory_use.h"

namespace velmora::wine_test {
namespace {

// One cycle without a graph manager: the filters are joined pin to pin and
// driven directly, so only the module's and our own objects take part.
void DirectCycle(int cycle) {
  // ASSERTs in this helper return only from DirectCycle, which is why the test checks
  // HasFatalFailure after each call.
  ComPtr<IBaseFilter> filter;
  ASSERT_HR(S_OK, EchorinModule::Instance().CreateFilter(filter.Put())) << "cycle " << cycle;
  ComPtr<IPin> input, output;
  ASSERT_HR(S_OK, FindEchorinPins(filter.Get(), input.Put(), output.Put()));
  SourceConfig sourceConfig;
  // Odd cycles use mono 16-bit PCM at 44100 Hz and even ones stereo float at 48000 Hz, so
  // connections with both formats are made and torn down repeatedly.
  sourceConfig.type = cycle % 2 ? Pcm16(1, 44100) : Float32(2, 48000);
  sourceConfig.bufferBytes = 8192;
  const ComPtr<TestSource> source = TestSource::Create(std::move(sourceConfig));
  const ComPtr<TestSink> sink = TestSink::Create();

  ASSERT_HR(S_OK, source->OutputPin()->Connect(input.Get(), nullptr)) << "cycle " << cycle;
  ASSERT_HR(S_OK, output->Connect(sink->InputPin(), nullptr)) << "cycle " << cycle;
  // Pause and Run go sink, filter, source, so each receiver is active before anything upstream can
  // deliver; Stop goes the other way, halting delivery first.
  ASSERT_HR(S_OK, sink->Pause());
  ASSERT_HR(S_OK, filter->Pause());
  ASSERT_HR(S_OK, source->Pause());
  ASSERT_HR(S_OK, sink->Run(0));
  ASSERT_HR(S_OK, filter->Run(0));
  ASSERT_HR(S_OK, source->Run(0));
  // One 8192-byte buffer, zero but for its first byte, is delivered twice; only the first delivery
  // is flagged as a discontinuity.
  std::vector<BYTE> bytes(8192, 0);
  bytes[0] = 0x40;
  for (int i = 0; i < 2; ++i) {
    SampleSpec details;
    details.discontinuity = i == 0;
    ASSERT_HR(S_OK, source->Deliver(bytes.data(), 8192, details)) << "cycle " << cycle;
  }
  ASSERT_HR(S_OK, source->Stop());
  ASSERT_HR(S_OK, filter->Stop());
  ASSERT_HR(S_OK, sink->Stop());
  // Two buffers in must give two samples out; fewer would mean the filter held or dropped one.
  ASSERT_EQ(sink->SampleCount(), 2u);
  // Both ends of both connections are disconnected, so no pin still holds its peer when the
  // ComPtrs release the objects.
  ASSERT_HR(S_OK, source->OutputPin()->Disconnect());
  ASSERT_HR(S_OK, input->Disconnect());
  ASSERT_HR(S_OK, output->Disconnect());
  ASSERT_HR(S_OK, sink->InputPin()->Disconnect());
}

TEST(Lifetime, AThousandCyclesNeitherGrowNorKeepTheModuleLoaded) {
  const ModuleUnderTest& module = EchorinModule::Instance();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  std::size_t settledPrivate = 0;
  std::size_t settledHeap = 0;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    DirectCycle(cycle);
    if (HasFatalFailure()) return;
    // The baseline is taken after 100 cycles, so memory the module and runtime allocate once in
    // the first cycles does not count as growth.
    if (cycle == 99) {
      settledPrivate = PrivateBytes();
      settledHeap = HeapBytesInUse();
    }
  }
  const std::size_t finishedPrivate = PrivateBytes();
  const std::size_t finishedHeap = HeapBytesInUse();
  // A signed difference, so memory that shrank gives a negative growth rather than a huge unsigned
  // number.
  const auto growth = [](std::size_t from, std::size_t to) {
    return static_cast<long long>(to) - static_cast<long long>(from);
  };
  std::printf("private bytes after 100 cycles %zu, after 1000 %zu; heap in use %zu, %zu\n",
              settledPrivate, finishedPrivate, settledHeap, finishedHeap);
  // Over 900 cycles a leak of one delay line, sample or scratch block per
  // cycle would come to megabytes, and one of a hundred bytes per cycle to
  // ninety kilobytes of heap.
  EXPECT_LT(growth(settledPrivate, finishedPrivate), 1 << 20)
      << "private bytes grew across the later cycles";
  EXPECT_LT(growth(settledHeap, finishedHeap), 64 << 10)
      << "heap in use grew across the later cycles";
  // After every cycle's objects are released, the module must report that it can unload.
  EXPECT_HR(S_OK, module.CanUnloadNow());
}

TEST(Lifetime, GraphCyclesLetTheModuleUnload) {
  const ModuleUnderTest& module = EchorinModule::Instance();
  // The same check through a graph manager: forty complete graphs are built, run on one timed
  // block of 16-bit noise and stopped.
  for (int cycle = 0; cycle < 40; ++cycle) {
    EchorinGraph g;
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());
    ASSERT_HR(S_OK, g.Push16(Noise16(2000, 1, 100), TimedSpec(0, 1000, 44100, true)));
    ASSERT_HR(S_OK, g.Stop());
  }
  EXPECT_HR(S_OK, module.CanUnloadNow());
}

TEST(Lifetime, LiveObjectsAndLocksKeepTheModuleLoaded) {
  const ModuleUnderTest& module = EchorinModule::Instance();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  // The module must start unloadable, or the later S_FALSE results would show nothing about these
  // objects.
  ASSERT_HR(S_OK, module.CanUnloadNow());

  ComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, module.GetClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()));
  ComPtr<IBaseFilter> filter;
  ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
  // The factory is released first, so only the filter can hold the module here.
  factory.Reset();
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a live filter";

  ComPtr<IPin> input, output;
  ASSERT_HR(S_OK, FindEchorinPins(filter.Get(), input.Put(), output.Put()));
  // With the filter and the output pin released, the input pin alone must still keep the module
  // loaded.
  filter.Reset();
  output.Reset();
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a pin still held";
  input.Reset();
  EXPECT_HR(S_OK, module.CanUnloadNow());

  ASSERT_HR(S_OK, module.GetClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()));
  // LockServer(TRUE) holds the module with no object alive; the lock is taken through one factory
  // and released through a second, so the count it changes belongs to the module, not to a factory
  // object.
  ASSERT_HR(S_OK, factory->LockServer(TRUE));
  factory.Reset();
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a server lock";
  ASSERT_HR(S_OK, module.GetClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()));
  ASSERT_HR(S_OK, factory->LockServer(FALSE));
  factory.Reset();
  EXPECT_HR(S_OK, module.CanUnloadNow());
}

}  // namespace
}  // namespace velmora::wine_test
