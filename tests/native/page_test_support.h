// Stand-ins for a page's surroundings: the fields of a real EffectCore, and
// a view that records what the page's rules ask of their windows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "page/field_port.h"
#include "page/page_view.h"
#include "shell/effect_core.h"
#include "test_support.h"

namespace velmora::testing {

class CoreFields final : public page::IFieldPort {
 public:
  explicit CoreFields(EffectCore& core) : core_(core) {}
  std::int32_t Get(int field) override {
    std::int32_t v = 0;
    core_.Get(static_cast<std::size_t>(field), &v);
    return v;
  }
  void Put(int field, std::int32_t value) override {
    core_.Put(static_cast<std::size_t>(field), value);
  }
  std::int32_t MeterSource() override { return core_.MeterSource(); }
  void SetMeterSource(std::int32_t source) override { core_.SetMeterSource(source); }

 private:
  EffectCore& core_;
};

class RecordingView final : public page::IPageView {
 public:
  std::map<int, std::int32_t> positions;
  std::map<int, std::string> texts;
  std::vector<int> repainted;
  int lampRepaints = 0;
  int meterRepaints = 0;
  int aboutBoxes = 0;
  int displayRepaints = 0;
  std::vector<page::EntryRequest> requests;
  // What the next popup answers: a value, or a cancel when empty.
  std::vector<double> answers;

  void ShowPosition(int id, std::int32_t position) override { positions[id] = position; }
  void ShowText(int id, const std::string& text) override { texts[id] = text; }
  void RepaintControl(int id) override { repainted.push_back(id); }
  void RepaintLamps() override { ++lampRepaints; }
  void RepaintMeter() override { ++meterRepaints; }
  bool EnterValue(const page::EntryRequest& request, double* value) override {
    requests.push_back(request);
    if (answers.empty()) return false;
    *value = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  void ShowAbout() override { ++aboutBoxes; }
  void RepaintDisplay() override { ++displayRepaints; }
};

}  // namespace velmora::testing
