// AM_MEDIA_TYPE handling: deep copies in task memory, freeing, comparison
// and the view the portable format checks read.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "shell/format.h"
#include "shell/win/guid.h"

namespace velmora::win {

// Frees the format block and the extra interface of a type and leaves it
// empty; the structure itself stays the caller's.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a type allocated in task memory, as IEnumMediaTypes::Next and
// IMediaSample::GetMediaType hand them out.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Deep copy: a format block of its own in task memory and a reference on the
// extra interface. E_OUTOFMEMORY leaves target empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source);
// A deep copy in task memory, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source);

// Same major type, subtype, format type and format bytes.
bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// A type given to IPin::Connect may leave the major type, the subtype or the
// format type as GUID_NULL, meaning any.
bool IsPartiallySpecified(const AM_MEDIA_TYPE& type);
bool MatchesPartialType(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern);

MediaTypeView ViewOf(const AM_MEDIA_TYPE& type);

// An owned media type that frees itself.
class MediaType {
 public:
  MediaType() = default;
  ~MediaType() { FreeMediaType(type_); }
  MediaType(const MediaType&) = delete;
  MediaType& operator=(const MediaType&) = delete;

  HRESULT Set(const AM_MEDIA_TYPE& source);
  void Clear() { FreeMediaType(type_); }
  const AM_MEDIA_TYPE& Get() const { return type_; }
  // For filling in place (format blocks in task memory).
  AM_MEDIA_TYPE* Out() {
    FreeMediaType(type_);
    return &type_;
  }

 private:
  AM_MEDIA_TYPE type_{};
};

}  // namespace velmora::win
