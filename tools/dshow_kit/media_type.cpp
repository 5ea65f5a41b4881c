/*
 * Keeps DirectShow media types as values. MediaType owns one AM_MEDIA_TYPE whose format block
 * lives in task memory and whose pUnk it holds a reference on; copying duplicates both, moving and
 * assignment swap them, and destruction frees them. MakeWaveType and the three shortcuts over it
 * build wave types with derived block alignment and byte rate, and NewTaskCopy hands a type out in
 * the task-memory form that enumerators and COM callers free with FreeTaskMediaType.
 */
#include "tools/dshow_kit/media_type.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace velmora::dshow_kit {

namespace {

// The PCM sub-format of an extensible wave format.
constexpr GUID kSubFormatPcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace

HRESULT CopyMediaType(const AM_MEDIA_TYPE& from, AM_MEDIA_TYPE* to) {
  *to = from;
  to->pbFormat = nullptr;
  to->cbFormat = 0;
  // A type with no format bytes or no format pointer copies with no block at all.
  if (from.cbFormat != 0 && from.pbFormat != nullptr) {
    to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
    if (to->pbFormat == nullptr) return E_OUTOFMEMORY;
    std::memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
    to->cbFormat = from.cbFormat;
  }
  // The copy owns its own reference on pUnk, which FreeMediaTypeFields later releases.
  if (to->pUnk != nullptr) to->pUnk->AddRef();
  return S_OK;
}

void FreeMediaTypeFields(AM_MEDIA_TYPE* type) {
  if (type->pbFormat != nullptr) CoTaskMemFree(type->pbFormat);
  // The fields are zeroed after freeing, so freeing the same type again does nothing.
  type->pbFormat = nullptr;
  type->cbFormat = 0;
  if (type->pUnk != nullptr) type->pUnk->Release();
  type->pUnk = nullptr;
}

// Frees a type that NewTaskCopy or TypeEnumerator::Next made: first what it owns, then the struct
// itself.
void FreeTaskMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaTypeFields(type);
  CoTaskMemFree(type);
}

MediaType::MediaType() {
  // An all-zero type owns nothing, so the destructor and moves have nothing to free.
  std::memset(&type_, 0, sizeof type_);
}

MediaType::MediaType(const AM_MEDIA_TYPE& type) : MediaType() {
  CopyMediaType(type, &type_);
}

MediaType::MediaType(const MediaType& other) : MediaType(other.type_) {}

MediaType::MediaType(MediaType&& other) noexcept : MediaType() {
  // The moved-from object gets the zeroed type in return, so its destructor frees nothing.
  std::swap(type_, other.type_);
}

// The parameter is a copy (or a moved value); after the swap it takes the old contents away and
// frees them on return.
MediaType& MediaType::operator=(MediaType other) noexcept {
  std::swap(type_, other.type_);
  return *this;
}

MediaType::~MediaType() {
  FreeMediaTypeFields(&type_);
}

const WAVEFORMATEX* MediaType::Wave() const {
  // 14 bytes is the size of the wave header without wBitsPerSample, so a shorter or non-wave block
  // gives null.
  if (type_.formattype != FORMAT_WaveFormatEx || type_.cbFormat < 14) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type_.pbFormat);
}

WAVEFORMATEX* MediaType::Wave() {
  return const_cast<WAVEFORMATEX*>(std::as_const(*this).Wave());
}

AM_MEDIA_TYPE* MediaType::NewTaskCopy() const {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (copy == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type_, copy))) {
    CoTaskMemFree(copy);
    return nullptr;
  }
  return copy;
}

std::string MediaType::Describe() const {
  char text[160];
  const WAVEFORMATEX* w = Wave();
  if (w == nullptr) {
    std::snprintf(text, sizeof text, "non-wave type (format %lu bytes)",
                  static_cast<unsigned long>(type_.cbFormat));
  } else if (type_.cbFormat < 16) {
    std::snprintf(text, sizeof text, "tag %u, %u ch, %lu Hz, %lu-byte format", w->wFormatTag,
                  w->nChannels, static_cast<unsigned long>(w->nSamplesPerSec),
                  static_cast<unsigned long>(type_.cbFormat));
  } else {
    std::snprintf(text, sizeof text, "tag %u, %u ch, %lu Hz, %u bits, align %u, %lu-byte format",
                  w->wFormatTag, w->nChannels, static_cast<unsigned long>(w->nSamplesPerSec),
                  w->wBitsPerSample, w->nBlockAlign, static_cast<unsigned long>(type_.cbFormat));
  }
  return text;
}

MediaType MakeWaveType(const WaveSpec& details) {
  AM_MEDIA_TYPE type{};
  type.majortype = details.majorType;
  if (details.explicitSubtype) {
    type.subtype = details.subtype;
  } else {
    // Without an explicit subtype, float tags get the float subtype and every other tag,
    // extensible included, gets PCM.
    type.subtype = details.tag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  }
  type.formattype = FORMAT_WaveFormatEx;
  type.bTemporalCompression = details.temporalCompression ? TRUE : FALSE;
  type.bFixedSizeSamples = TRUE;
  // For 2 channels of 16 bits this gives 2 × 2 = 4 bytes, and below 44100 × 4 = 176400 bytes per
  // second.
  const WORD blockAlign = static_cast<WORD>(details.channels * (details.bits / 8));
  type.lSampleSize = blockAlign;

  // Large enough for any layout the tests build; only formatBytes are used.
  WAVEFORMATEXTENSIBLE block{};
  WAVEFORMATEX& w = block.Format;
  w.wFormatTag = details.tag;
  w.nChannels = details.channels;
  w.nSamplesPerSec = details.rate;
  w.nBlockAlign = blockAlign;
  w.nAvgBytesPerSec = details.rate * blockAlign;
  w.wBitsPerSample = details.bits;
  // For the extensible shortcut, formatBytes is sizeof(WAVEFORMATEXTENSIBLE), 40 bytes, so cbSize
  // is 40 − 18 = 22; shorter blocks keep cbSize at 0.
  if (details.formatBytes >= sizeof(WAVEFORMATEX)) {
    w.cbSize = static_cast<WORD>(details.formatBytes - sizeof(WAVEFORMATEX));
  }
  if (details.tag == WAVE_FORMAT_EXTENSIBLE) {
    block.Samples.wValidBitsPerSample = details.bits;
    block.dwChannelMask =
        details.channels == 1 ? SPEAKER_FRONT_CENTER : (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);
    block.SubFormat = kSubFormatPcm;
  }

  MediaType result;
  // type has no format block yet, so only the plain fields are copied and the block is attached
  // below.
  CopyMediaType(type, &result.Get());
  AM_MEDIA_TYPE& owned = result.Get();
  owned.cbFormat = details.formatBytes;
  owned.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(details.formatBytes));
  std::memset(owned.pbFormat, 0, details.formatBytes);
  // Bytes past the 40-byte structure stay zero from the memset; a shorter format keeps just the
  // first formatBytes bytes of it.
  std::memcpy(owned.pbFormat, &block,
              details.formatBytes < sizeof block ? details.formatBytes : sizeof block);
  return result;
}

MediaType Pcm16(WORD channels, DWORD rate) {
  return MakeWaveType({.tag = WAVE_FORMAT_PCM, .channels = channels, .rate = rate, .bits = 16});
}

MediaType Float32(WORD channels, DWORD rate) {
  return MakeWaveType(
      {.tag = WAVE_FORMAT_IEEE_FLOAT, .channels = channels, .rate = rate, .bits = 32});
}

MediaType Extensible16(WORD channels, DWORD rate) {
  return MakeWaveType({.tag = WAVE_FORMAT_EXTENSIBLE,
                       .channels = channels,
                       .rate = rate,
                       .bits = 16,
                       .formatBytes = sizeof(WAVEFORMATEXTENSIBLE)});
}

WaveFields FieldsOf(const WAVEFORMATEX& format) {
  // The fields come in the same order as the WaveFields literals the tests compare against.
  return {format.wFormatTag,      format.nChannels,   format.nSamplesPerSec,
          format.nAvgBytesPerSec, format.nBlockAlign, format.wBitsPerSample};
}

}  // namespace velmora::dshow_kit
