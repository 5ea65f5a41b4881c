// The page's way to the filter's engine: the plug-in's IEngineParameters
// seen as the ParameterLink the controls use and as the record operations
// the presets use. Every call goes through the interface, so it holds the
// engine's lock for its whole length.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "shell/parameter_object.h"
#include "editor/preset_store.h"
#include "shell/com_ptr.h"
#include "shell/win/engine_parameters.h"

namespace velmora::editor::win {

class EngineLink final : public ParameterLink, public IEngineRecord {
 public:
  // recordId: the identifier the plug-in's records carry (the interface's).
  EngineLink(IEngineParameters* parameters, const GUID& recordId);

  IEngineParameters* Parameters() const { return parameters_.Get(); }

  // ParameterLink
  void SetPosition(std::int32_t id, float position) override;
  float GetPosition(std::int32_t id) override;
  void SetValue(std::int32_t id, std::int32_t value) override;
  std::int32_t GetValue(std::int32_t id) override;
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override;
  void SetText(std::int32_t id, const char* text) override;
  float ReadMeter(std::int32_t slot) override;

  // IEngineRecord
  std::int32_t StreamSize() override;
  bool Save(std::span<std::uint8_t> record) override;
  bool Load(std::span<const std::uint8_t> record) override;
  // The record is exactly the engine's size, says so, and carries the
  // plug-in's identifier.
  bool CheckHeader(std::span<const std::uint8_t> record) override;

 private:
  velmora::ComPtr<IEngineParameters> parameters_;
  Guid recordId_;
};

}  // namespace velmora::editor::win
