// The share arithmetic of the results: the tenths of a percent each count
// holds and the length of its bar, as the results screen, the reports and the
// web pages show them.
#include "booth/reports/vote_shares.h"

#include <algorithm>
#include <numeric>

namespace pollwick {

namespace {

constexpr int kWholeTenths = 1000;  // 100.0 percent

}  // namespace

std::vector<int> ShareTenths(const std::vector<std::int16_t>& counts) {
  std::vector<int> shares(counts.size(), 0);
  std::int64_t total = 0;
  for (const std::int16_t count : counts) total += std::max<std::int16_t>(count, 0);
  if (total == 0) return shares;

  std::vector<std::int64_t> remainders(counts.size(), 0);
  int given = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::int64_t scaled = std::int64_t{std::max<std::int16_t>(counts[i], 0)} * kWholeTenths;
    shares[i] = static_cast<int>(scaled / total);
    remainders[i] = scaled % total;
    given += shares[i];
  }
  std::vector<std::size_t> order(counts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
  // Fewer tenths are left over than there are choices, since each cut lost
  // less than one.
  for (std::size_t k = 0; given < kWholeTenths; ++k, ++given) ++shares[order[k]];
  return shares;
}

std::string ShareDecimal(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

int BarLength(int count, int largest, int width) {
  if (largest <= 0 || count <= 0 || width <= 0) return 0;
  const std::int64_t scaled = std::int64_t{count} * width;
  std::int64_t cells = scaled / largest;
  const std::int64_t twice_rest = 2 * (scaled % largest);
  if (twice_rest > largest || (twice_rest == largest && cells % 2 == 1)) ++cells;
  return static_cast<int>(cells);
}

}  // namespace pollwick
