// The real transform of N = 2^order samples runs as a complex transform of
// N/2 points over the even and odd samples packed as real and imaginary
// parts, followed by the split into the conjugate-symmetric spectrum; the
// inverse runs the same steps backwards. Each order has one table of the
// twiddle factors W^k = e^(-2 pi i k / N), k < N/2, shared by every thread.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <utility>

#include "maths/maths.h"
#include "nsp.h"
#include "nsp_report.h"

namespace velmora {

namespace {

constexpr std::int32_t kMaxOrder = 31;

// The largest table built. Orders beyond it (27 and up, inputs of half a
// gigabyte and more) are refused like a failed allocation: a request for
// gigabytes would otherwise be granted lazily by the system and fail later,
// when it cannot be reported.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t{1} << 28;

struct Twiddles {
  std::int32_t order = 0;
  std::unique_ptr<float[]> w;  // re, im of W^k for k = 0 .. N/2 - 1
};

class TableCache {
 public:
  // The table of an order, built on first use; null when it cannot be had.
  std::shared_ptr<const Twiddles> Get(std::int32_t order) {
    {
      std::lock_guard guard(mutex_);
      if (tables_[order]) return tables_[order];
    }
    std::shared_ptr<const Twiddles> built = Build(order);
    if (!built) return nullptr;
    std::lock_guard guard(mutex_);
    if (!tables_[order]) tables_[order] = std::move(built);
    return tables_[order];
  }

  // Transforms still running on the dropped table keep it until they end.
  void Drop(std::int32_t order) {
    std::shared_ptr<const Twiddles> dropped;
    std::lock_guard guard(mutex_);
    dropped.swap(tables_[order]);
  }

 private:
  static std::shared_ptr<const Twiddles> Build(std::int32_t order) {
    const std::uint64_t half = std::uint64_t{1} << (order - 1);
    if (half * 2 * sizeof(float) > kMaxTableBytes) return nullptr;
    try {
      auto table = std::make_shared<Twiddles>();
      table->order = order;
      // Bounded above, so it fits a 32-bit size as well.
      const auto entries = static_cast<std::size_t>(half);
      table->w.reset(new (std::nothrow) float[2 * entries]);
      if (!table->w) return nullptr;
      const double n = std::ldexp(1.0, order);
      for (std::size_t k = 0; k < entries; ++k) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / n;
        table->w[2 * k] = static_cast<float>(maths::cos(angle));
        table->w[2 * k + 1] = static_cast<float>(maths::sin(angle));
      }
      return table;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  std::mutex mutex_;
  std::array<std::shared_ptr<const Twiddles>, kMaxOrder + 1> tables_;
};

TableCache& Cache() {
  static TableCache cache;
  return cache;
}

// The butterflies of values `at` and at + 1 with their partners `half`
// further on, in a vector of {re, im} of each: lane by lane the operations
// of ComplexTransform's one at a time (a difference is the sum with the
// negated operand, and a sum's order does not change it). Their twiddles
// are entries `first` and first + step of the table.
template <bool kInverse>
[[gnu::always_inline]] inline void Butterflies(float* z, std::size_t at, std::size_t half,
                                               const float* w, std::size_t first,
                                               std::size_t step) {
  typedef float Floats __attribute__((vector_size(16)));
  typedef std::uint32_t Words __attribute__((vector_size(16)));
  constexpr std::uint32_t kSign = 0x80000000u;
  const Floats twiddles = {w[2 * first], w[2 * first + 1], w[2 * (first + step)],
                           w[2 * (first + step) + 1]};
  const Floats wr = __builtin_shufflevector(twiddles, twiddles, 0, 0, 2, 2);
  Floats wi = __builtin_shufflevector(twiddles, twiddles, 1, 1, 3, 3);
  if (kInverse) wi = __builtin_bit_cast(Floats, __builtin_bit_cast(Words, wi) ^ kSign);
  float* a = z + 2 * at;
  float* b = a + 2 * half;
  Floats av;
  Floats bv;
  std::memcpy(&av, a, sizeof av);
  std::memcpy(&bv, b, sizeof bv);
  // {br wr - bi wi, br wi + bi wr} of each butterfly.
  const Floats crossed = __builtin_shufflevector(bv, bv, 1, 0, 3, 2) * wi;
  const Words firstOfEach = {kSign, 0, kSign, 0};
  const Floats t =
      bv * wr + __builtin_bit_cast(Floats, __builtin_bit_cast(Words, crossed) ^ firstOfEach);
  const Floats lower = av - t;
  const Floats upper = av + t;
  std::memcpy(b, &lower, sizeof lower);
  std::memcpy(a, &upper, sizeof upper);
}

// In-place radix-2 transform of m complex values (re, im pairs) in z; the
// twiddles of step s are every (n / s)-th entry of the order's table, where
// n = 2m. The inverse uses the conjugate twiddles and does not scale.
template <bool kInverse>
void ComplexTransform(float* z, std::size_t m, const float* w) {
  // Bit-reversed order.
  for (std::size_t i = 0, j = 0; i < m; ++i) {
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
    std::size_t bit = m >> 1;
    while (bit != 0 && (j & bit) != 0) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
  // The first step's butterflies (half = 1) one at a time, the others two
  // at a time in a vector of {re, im} of each.
  for (std::size_t half = 1; half < m; half *= 2) {
    const std::size_t stride = m / half;  // (2m) / (2 half)
    for (std::size_t start = 0; start < m; start += 2 * half) {
      std::size_t j = 0;
      for (; j + 2 <= half; j += 2) {
        Butterflies<kInverse>(z, start + j, half, w, j * stride, stride);
      }
      for (; j < half; ++j) {
        const float wr = w[2 * j * stride];
        const float wi = kInverse ? -w[2 * j * stride + 1] : w[2 * j * stride + 1];
        float* a = z + 2 * (start + j);
        float* b = a + 2 * half;
        const float tr = b[0] * wr - b[1] * wi;
        const float ti = b[0] * wi + b[1] * wr;
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] = a[0] + tr;
        a[1] = a[1] + ti;
      }
    }
  }
}

void Forward(const float* in, float* out, std::int32_t order, const float* w) {
  const std::size_t n = std::size_t{1} << order;
  const std::size_t m = n / 2;
  if (in != out) std::memmove(out, in, n * sizeof(float));
  ComplexTransform<false>(out, m, w);

  const float z0r = out[0];
  const float z0i = out[1];
  out[0] = z0r + z0i;
  out[1] = 0.0f;
  out[n] = z0r - z0i;
  out[n + 1] = 0.0f;
  out[m + 1] = -out[m + 1];  // bin N/4 is the conjugate of Z[N/4]
  for (std::size_t k = 1; k < m / 2; ++k) {
    float* p = out + 2 * k;
    float* q = out + 2 * (m - k);
    const float er = 0.5f * (p[0] + q[0]);
    const float ei = 0.5f * (p[1] - q[1]);
    const float or_ = 0.5f * (p[1] + q[1]);
    const float oi = -0.5f * (p[0] - q[0]);
    const float wr = w[2 * k];
    const float wi = w[2 * k + 1];
    const float br = wr * or_ - wi * oi;
    const float bi = wr * oi + wi * or_;
    p[0] = er + br;
    p[1] = ei + bi;
    q[0] = er - br;
    q[1] = -(ei - bi);
  }
}

void Inverse(const float* in, float* out, std::int32_t order, const float* w, bool scale) {
  const std::size_t n = std::size_t{1} << order;
  const std::size_t m = n / 2;

  const float r0 = in[0];
  const float rm = in[n];
  const float cr = in[m];
  const float ci = in[m + 1];
  out[0] = r0 + rm;
  out[1] = r0 - rm;
  out[m] = 2.0f * cr;
  out[m + 1] = -2.0f * ci;
  for (std::size_t k = 1; k < m / 2; ++k) {
    const float* p = in + 2 * k;
    const float* q = in + 2 * (m - k);
    const float xr = p[0];
    const float xi = p[1];
    const float yr = q[0];
    const float yi = q[1];
    // E = X[k] + conj(X[m-k]); O = (X[k] - conj(X[m-k])) conj(W^k).
    const float er = xr + yr;
    const float ei = xi - yi;
    const float dr = xr - yr;
    const float di = xi + yi;
    const float wr = w[2 * k];
    const float wi = w[2 * k + 1];
    const float or_ = dr * wr + di * wi;
    const float oi = di * wr - dr * wi;
    // Z[k] = E + i O; Z[m-k] = conj(E) + i conj(O).
    float* zp = out + 2 * k;
    float* zq = out + 2 * (m - k);
    zp[0] = er - oi;
    zp[1] = ei + or_;
    zq[0] = er + oi;
    zq[1] = -ei + or_;
  }
  ComplexTransform<true>(out, m, w);
  if (scale) {
    const float factor = 1.0f / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) out[i] *= factor;
  }
}

}  // namespace

void nspsRealFftNip(const float* in, float* out, std::int32_t order, std::int32_t flags) {
  if (order < 0) return NspReport("order<0");
  if (order > kMaxOrder) return NspReport("order>31");
  if ((flags & NSP_Free) != 0) {
    if (order >= 2) Cache().Drop(order);
    return;
  }
  if ((flags & NSP_Init) != 0) {
    if (order >= 2 && !Cache().Get(order)) NspReport("No working Twd memory");
    return;
  }
  if (in == nullptr) return NspReport("inSamps==0");
  if (out == nullptr) return NspReport("outSamps==0");
  const bool forward = (flags & NSP_Forw) != 0;
  const bool inverse = (flags & NSP_Inv) != 0;
  if (forward && inverse) return NspReport("(flags & 1) && (flags & 2)");
  if (!forward && !inverse) return NspReport("(flags & 1)==0 && (flags & 2)==0");
  const bool scale = (flags & NSP_NoScale) == 0;

  if (order == 0) {
    if (forward) {
      out[0] = in[0];
      out[1] = 0.0f;
    } else {
      out[0] = in[0];
    }
    return;
  }
  if (order == 1) {
    // Forward reads x[0], x[1]; inverse reads the real parts of bins 0 and 1.
    const float a = in[0];
    const float b = forward ? in[1] : in[2];
    if (forward) {
      out[0] = a + b;
      out[1] = 0.0f;
      out[2] = a - b;
      out[3] = 0.0f;
    } else {
      const float factor = scale ? 0.5f : 1.0f;
      out[0] = (a + b) * factor;
      out[1] = (a - b) * factor;
    }
    return;
  }

  const std::shared_ptr<const Twiddles> table = Cache().Get(order);
  if (!table) return NspReport("No working Twd memory");
  if (forward) {
    Forward(in, out, order, table->w.get());
  } else {
    Inverse(in, out, order, table->w.get(), scale);
  }
}

}  // namespace velmora
