/*
 * Routes every bad-argument report of the signal primitives through one process-wide handler that
 * can be swapped at any time, and holds the power spectrum and the mean. Each primitive checks its
 * arguments first; on a bad one it only reports the fixed text, and the mean then returns 0.
 */
#include <atomic>

#include "nsp.h"
#include "nsp_report.h"

namespace velmora {

namespace {

void IgnoreReport(const char*) {}

std::atomic<NspReportHandler> g_reportHandler{IgnoreReport};

}  // namespace

void NspReport(const char* condition) {
  g_reportHandler.load(std::memory_order_acquire)(condition);
}

NspReportHandler SetNspReportHandler(NspReportHandler handler) {
  // A null handler installs the ignoring one instead, so the stored pointer is never null and
  // NspReport can call it without a check; the previous handler is returned to the caller.
  return g_reportHandler.exchange(handler != nullptr ? handler : IgnoreReport,
                                  std::memory_order_acq_rel);
}

void nspcbPowerSpectr(const float* source, float* destination, std::int32_t count) {
  if (source == nullptr) return NspReport("src==0");
  if (destination == nullptr) return NspReport("spectr==0");
  if (count <= 0) return NspReport("length<=0");
  for (std::int32_t k = 0; k < count; ++k) {
    // Squares and sums in double and rounds to float once per bin.
    const double re = source[2 * k];
    const double im = source[2 * k + 1];
    destination[k] = static_cast<float>(re * re + im * im);
  }
}

float nspsMean(const float* values, std::int32_t count) {
  if (values == nullptr) {
    NspReport("vec==0");
    return 0.0f;
  }
  if (count <= 0) {
    NspReport("len<=0");
    return 0.0f;
  }
  // Accumulates in double so long float inputs lose less precision before the single division.
  double sum = 0.0;
  for (std::int32_t i = 0; i < count; ++i) sum += values[i];
  return static_cast<float>(sum / count);
}

}  // namespace velmora
