/*
 * Manages AM_MEDIA_TYPE values whose format blocks live in COM task memory and whose pUnk holds a
 * reference, and compares them. MediaType owns one such value and replaces it through a fresh
 * copy, so a failed copy leaves the old value in place. ViewOf exposes the fields the portable
 * format checks read.
 */
#include "media_type.h"

#include <cstring>

namespace velmora::win {

void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
  if (type.pUnk != nullptr) type.pUnk->Release();
  // Zeroing the struct makes a second free do nothing.
  type = AM_MEDIA_TYPE{};
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source) {
  *target = source;
  // The struct copy took the source's block pointer; clearing it keeps the target from sharing the
  // source's block.
  target->pbFormat = nullptr;
  target->cbFormat = 0;
  // A zero size or a null block gives a copy with no block.
  if (source.cbFormat > 0 && source.pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (target->pbFormat == nullptr) {
      *target = AM_MEDIA_TYPE{};
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source.pbFormat, source.cbFormat);
    target->cbFormat = source.cbFormat;
  }
  // The reference is taken only after the block was copied, so the out-of-memory path owns
  // nothing.
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  if (!IsEqualGUID(a.majortype, b.majortype) || !IsEqualGUID(a.subtype, b.subtype) ||
      !IsEqualGUID(a.formattype, b.formattype) || a.cbFormat != b.cbFormat) {
    return false;
  }
  if (a.cbFormat == 0) return true;
  // With equal nonzero sizes but a missing block, the two are equal only when both blocks are
  // null.
  if (a.pbFormat == nullptr || b.pbFormat == nullptr) return a.pbFormat == b.pbFormat;
  return std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

bool IsPartiallySpecified(const AM_MEDIA_TYPE& type) {
  return IsEqualGUID(type.majortype, GUID_NULL) || IsEqualGUID(type.subtype, GUID_NULL) ||
         IsEqualGUID(type.formattype, GUID_NULL);
}

bool MatchesPartialType(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) {
  const auto matches = [](const GUID& value, const GUID& wanted) {
    return IsEqualGUID(wanted, GUID_NULL) || IsEqualGUID(value, wanted);
  };
  return matches(type.majortype, pattern.majortype) && matches(type.subtype, pattern.subtype) &&
         matches(type.formattype, pattern.formattype);
}

MediaTypeView ViewOf(const AM_MEDIA_TYPE& type) {
  MediaTypeView view;
  view.majorType = ToGuid(type.majortype);
  view.temporalCompression = type.bTemporalCompression != FALSE;
  view.format = type.pbFormat;
  // The size is 0 whenever the block is null, even if cbFormat is not.
  view.formatSize = type.pbFormat != nullptr ? type.cbFormat : 0;
  return view;
}

HRESULT MediaType::Set(const AM_MEDIA_TYPE& source) {
  // Copy first: the source may be this very type's contents.
  AM_MEDIA_TYPE copy;
  const HRESULT hr = CopyMediaType(&copy, source);
  // On failure type_ is left untouched.
  if (FAILED(hr)) return hr;
  FreeMediaType(type_);
  type_ = copy;
  return S_OK;
}

}  // namespace velmora::win
