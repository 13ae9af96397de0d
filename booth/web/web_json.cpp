// Written by hand: the shape is fixed and small, and a share must keep its
// one decimal ("50.0"), which a general number writer would not.
#include "booth/web/web_json.h"

#include "booth/reports/vote_shares.h"
#include "booth/web/web_text.h"

namespace pollwick {

std::string ResultsJson(const WebResults& results) {
  std::string out = "{\"title\": " + JsonQuoted(results.title) + ", \"footer\": " + JsonQuoted(results.footer) +
                    ", \"total\": " + std::to_string(results.total) + ", \"updated\": " + JsonQuoted(results.updated);
  if (!results.closes.empty()) {
    out += ", \"closes\": " + JsonQuoted(results.closes) + ", \"ended\": " + (results.ended ? "true" : "false");
  }
  out += ",\n \"choices\": [";
  for (std::size_t i = 0; i < results.choices.size(); ++i) {
    const WebChoice& choice = results.choices[i];
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"number\": " + std::to_string(choice.number) + ", \"text\": " + JsonQuoted(choice.text) +
           ", \"votes\": " + std::to_string(choice.votes) + ", \"share\": " + ShareDecimal(choice.share_tenths) + "}";
  }
  return out + "]}\n";
}

}  // namespace pollwick
