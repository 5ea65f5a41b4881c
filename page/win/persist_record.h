// The filter's persistent stream seen as whole records: saved into and
// loaded from streams on global memory, as the preset commands use it.
#pragma once

#include <objidl.h>
#include <windows.h>

#include "presets/preset_library.h"
#include "shell/com_ptr.h"

namespace velmora::win {

class PersistRecord final : public IPersistTarget {
 public:
  // Takes over the caller's reference.
  explicit PersistRecord(IPersistStream* stream) : stream_(ComPtr<IPersistStream>::Adopt(stream)) {}

  bool Ok() const { return static_cast<bool>(stream_); }
  HRESULT SaveRecord(std::vector<std::uint8_t>& record, bool clearDirty) override;
  HRESULT LoadRecord(std::span<const std::uint8_t> record) override;

 private:
  ComPtr<IPersistStream> stream_;
};

}  // namespace velmora::win
