// The shares come from the results screen's own rule, so the web and a caller
// never disagree by a tenth.
#include "booth/web/web_results.h"

#include <algorithm>

#include "booth/reports/vote_shares.h"
#include "booth/web/web_text.h"

namespace pollwick {

namespace {

// The ballot's item without the blank it adds on each side.
std::string ChoiceText(const std::string& item) {
  if (item.size() < 2) return item;
  return item.substr(1, item.size() - 2);
}

}  // namespace

WebResults MakeWebResults(const PollConfig& config, const std::vector<std::string>& choice_items,
                          const std::vector<std::int16_t>& counts, const std::string& updated) {
  const std::vector<std::int16_t> shown(counts.begin(),
                                        counts.begin() + static_cast<std::ptrdiff_t>(choice_items.size()));
  const std::vector<int> shares = ShareTenths(shown);
  WebResults results;
  results.title = WebText(config.TitleLine);
  results.footer = WebText(config.FooterLine);
  results.updated = updated;
  if (config.Options.closes) {
    results.closes = config.Options.closes->Iso();
    // The moment's own date, YYYY-MM-DD in local time, orders as the closing date does.
    results.ended = updated.substr(0, results.closes.size()) >= results.closes;
  }
  for (std::size_t i = 0; i < choice_items.size(); ++i) {
    // A damaged tally's negative count takes no share, nor a place in the total.
    results.total += std::max<int>(shown[i], 0);
    results.choices.push_back({.number = static_cast<int>(i + 1),
                               .text = WebText(ChoiceText(choice_items[i])),
                               .votes = shown[i],
                               .share_tenths = shares[i]});
  }
  return results;
}

}  // namespace pollwick
