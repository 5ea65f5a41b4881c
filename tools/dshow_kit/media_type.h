// Owned copies of DirectShow media types and builders for the wave types the
// tests offer: any tag, channel count, rate and sample width, and format
// blocks of any length (14-byte WAVEFORMAT, 16-byte PCMWAVEFORMAT, 18-byte
// WAVEFORMATEX, extensible).
#pragma once

#include <dshow.h>
#include <mmreg.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace velmora::dshow_kit {

// An AM_MEDIA_TYPE whose format block is task memory owned by this object.
class MediaType {
 public:
  MediaType();
  explicit MediaType(const AM_MEDIA_TYPE& type);
  MediaType(const MediaType& other);
  MediaType(MediaType&& other) noexcept;
  MediaType& operator=(MediaType other) noexcept;
  ~MediaType();

  const AM_MEDIA_TYPE& Get() const { return type_; }
  AM_MEDIA_TYPE& Get() { return type_; }
  const AM_MEDIA_TYPE* Ptr() const { return &type_; }
  // The format block as a wave format, or null when it is shorter than 14
  // bytes or of another format type.
  const WAVEFORMATEX* Wave() const;
  WAVEFORMATEX* Wave();

  // A task-memory copy (structure and format block), as an enumerator hands
  // out and its caller frees with FreeTaskMediaType.
  AM_MEDIA_TYPE* NewTaskCopy() const;

  std::string Describe() const;

 private:
  AM_MEDIA_TYPE type_;
};

// Deep copy of a media type's fields and format block into *to (task memory).
HRESULT CopyMediaType(const AM_MEDIA_TYPE& from, AM_MEDIA_TYPE* to);
// Frees the format block and the pUnk of a media type; not the structure.
void FreeMediaTypeFields(AM_MEDIA_TYPE* type);
// Frees a task-memory media type as enumerators hand them out.
void FreeTaskMediaType(AM_MEDIA_TYPE* type);

struct WaveSpec {
  WORD tag = WAVE_FORMAT_PCM;
  WORD channels = 2;
  DWORD rate = 44100;
  WORD bits = 16;
  // Length of the format block: 14, 16, 18, more (cbSize covers the rest)
  // or sizeof(WAVEFORMATEXTENSIBLE) for the extensible layout.
  ULONG formatBytes = sizeof(WAVEFORMATEX);
  bool temporalCompression = false;
  GUID majorType = MEDIATYPE_Audio;
  // GUID_NULL picks PCM or IEEE float from the tag.
  GUID subtype = GUID_NULL;
  bool explicitSubtype = false;
};

MediaType MakeWaveType(const WaveSpec& details);
// Common shorthands.
MediaType Pcm16(WORD channels, DWORD rate);
MediaType Float32(WORD channels, DWORD rate);
MediaType Extensible16(WORD channels, DWORD rate);

// Fields of a wave format as the tests compare them.
struct WaveFields {
  WORD tag, channels;
  DWORD rate, avgBytes;
  WORD blockAlign, bits;
  bool operator==(const WaveFields&) const = default;
};
WaveFields FieldsOf(const WAVEFORMATEX& format);

}  // namespace velmora::dshow_kit
