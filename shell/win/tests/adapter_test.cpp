// The media type helpers and the sample adapter, linked in directly.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Media type helpers and the sample adapter, linked in directly

TEST(MediaTypeTest, CopiesAreDeepAndHoldTheirInterface) {
  // The fifth argument sets the size of the format block. The view test below reads it back as
  // formatSize.
  AudioType source(WAVE_FORMAT_PCM, 2, 44100, 16, 20);
  ComPtr<IStream> extra;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, extra.Put()), S_OK);
  // The stream is lent to the type without a reference of its own. The counts below therefore
  // measure only the test's reference and whatever the copy adds.
  source.Get()->pUnk = extra.Get();

  AM_MEDIA_TYPE* copy = CreateMediaType(*source.Get());
  ASSERT_NE(copy, nullptr);
  // A different format pointer shows that the block itself was duplicated, not shared.
  EXPECT_NE(copy->pbFormat, source.Get()->pbFormat);
  EXPECT_TRUE(MediaTypesEqual(*copy, *source.Get()));
  // AddRef reports 3 here: one reference held by extra, one taken by the copy, and the one this
  // call adds. After DeleteMediaType the same call reports 2.
  EXPECT_EQ(extra->AddRef(), 3u) << "the copy holds a reference of its own";
  extra->Release();
  DeleteMediaType(copy);
  EXPECT_EQ(extra->AddRef(), 2u);
  extra->Release();
  // The borrowed pointer is cleared so the type is back to how it was built before it goes out of
  // scope.
  source.Get()->pUnk = nullptr;

  AudioType other(WAVE_FORMAT_PCM, 2, 44100, 16, 20);
  EXPECT_TRUE(MediaTypesEqual(*other.Get(), *source.Get()));
  // Byte 4 of a WAVEFORMATEX is the low byte of nSamplesPerSec, so 44100 becomes 44101.
  other.Get()->pbFormat[4] ^= 1;  // another sample rate
  EXPECT_FALSE(MediaTypesEqual(*other.Get(), *source.Get()));
}

TEST(MediaTypeTest, PartialTypesMatchOnWhatTheyName) {
  AudioType audio(WAVE_FORMAT_PCM, 2, 44100, 16);
  // A zero-initialized type leaves its major type and subtype empty. It counts as partial, and it
  // matches any type.
  AM_MEDIA_TYPE pattern{};
  EXPECT_TRUE(IsPartiallySpecified(pattern));
  EXPECT_TRUE(MatchesPartialType(*audio.Get(), pattern));
  pattern.majortype = MEDIATYPE_Audio;
  EXPECT_TRUE(MatchesPartialType(*audio.Get(), pattern));
  // The audio type is PCM, so naming a float subtype makes the pattern exclude it.
  pattern.subtype = MEDIASUBTYPE_IEEE_FLOAT;
  EXPECT_FALSE(MatchesPartialType(*audio.Get(), pattern));
  EXPECT_FALSE(IsPartiallySpecified(*audio.Get()));
}

TEST(MediaTypeTest, ViewShowsWhatTheChecksRead) {
  AudioType audio(WAVE_FORMAT_PCM, 1, 8000, 16, 16);
  // Compressed marks the type as temporally compressed, which the view then reports.
  audio.Compressed();
  const MediaTypeView view = ViewOf(*audio.Get());
  EXPECT_TRUE(view.majorType == kMediaTypeAudio);
  EXPECT_TRUE(view.temporalCompression);
  EXPECT_EQ(view.formatSize, 16u);
  EXPECT_EQ(view.format, audio.Get()->pbFormat);
  AM_MEDIA_TYPE empty{};
  empty.cbFormat = 18;  // a size without a block is no block
  EXPECT_EQ(ViewOf(empty).formatSize, 0u);
}

TEST(SampleBufferTest, PassesTimesFlagsAndLengths) {
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMemAllocator, allocator.PutVoid()),
            S_OK);
  // One buffer of 1024 bytes with alignment 1 and no prefix, so Size reports 1024 below.
  ALLOCATOR_PROPERTIES wanted{1, 1024, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
  // The allocator must be committed before GetBuffer hands out a sample.
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);

  SampleBuffer buffer(sample.Get());
  MediaTime start = 0;
  MediaTime stop = 0;
  EXPECT_TRUE(FAILED(buffer.GetTime(&start, &stop))) << "a fresh sample has no times";
  const MediaTime s = 100;
  const MediaTime e = 300;
  EXPECT_EQ(buffer.SetTime(&s, &e), S_OK);
  EXPECT_EQ(buffer.GetTime(&start, &stop), S_OK);
  EXPECT_EQ(start, 100);
  EXPECT_EQ(stop, 300);
  // Passing null for both times clears them, so the next GetTime fails again.
  EXPECT_EQ(buffer.SetTime(nullptr, nullptr), S_OK);
  EXPECT_TRUE(FAILED(buffer.GetTime(&start, &stop)));
  EXPECT_EQ(buffer.SetMediaTime(&s, &e), S_OK);
  EXPECT_EQ(buffer.GetMediaTime(&start, &stop), S_OK);
  EXPECT_EQ(stop, 300);

  EXPECT_FALSE(buffer.IsDiscontinuity());
  buffer.SetDiscontinuity(true);
  EXPECT_TRUE(buffer.IsDiscontinuity());
  buffer.SetSyncPoint(true);
  EXPECT_TRUE(buffer.IsSyncPoint());
  buffer.SetSyncPoint(false);
  EXPECT_FALSE(buffer.IsSyncPoint());

  EXPECT_EQ(buffer.Size(), 1024);
  EXPECT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.SetActualDataLength(512), S_OK);
  EXPECT_EQ(buffer.ActualDataLength(), 512);
  EXPECT_EQ(sample->GetActualDataLength(), 512);
  // The sample goes back to the allocator before Decommit.
  sample.Reset();
  allocator->Decommit();
}

}  // namespace
}  // namespace velmora::win::test
