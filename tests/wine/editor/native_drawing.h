// What the window tests draw natively to compare with the screen: a host
// with a surface and no window, and an engine's parameters whose meters
// read what the test says.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "editor/editor_host.h"
#include "shell/parameter_object.h"

namespace velmora::wine_test {

class SurfaceOnly final : public editor::EditorHost {
 public:
  SurfaceOnly(std::int32_t width, std::int32_t height) : EditorHost(width, height) {}
  void CopyToWindow(const editor::Rect&) override {}
  std::uint32_t CaretBlinkTime() const override { return 500; }
};

template <class Engine>
class FixedMeters final : public ParameterLink {
 public:
  // meter(slot) is what each read of the slot gives.
  FixedMeters(Engine& engine, std::function<float(std::int32_t)> meter)
      : engine_(engine), meter_(std::move(meter)) {}
  void SetPosition(std::int32_t id, float position) override { engine_.SetPosition(id, position); }
  float GetPosition(std::int32_t id) override { return engine_.GetPosition(id); }
  void SetValue(std::int32_t id, std::int32_t value) override { engine_.SetValue(id, value); }
  std::int32_t GetValue(std::int32_t id) override { return engine_.GetValue(id); }
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override {
    return engine_.GetText(id, buffer, size, form);
  }
  void SetText(std::int32_t id, const char* text) override { engine_.SetText(id, text); }
  float ReadMeter(std::int32_t slot) override { return meter_(slot); }

 private:
  Engine& engine_;
  std::function<float(std::int32_t)> meter_;
};

}  // namespace velmora::wine_test
