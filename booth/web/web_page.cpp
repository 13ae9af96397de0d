// The page's parts in reading order: the title, one bar per choice labelled
// with its text and numbers, the total, a table of the same numbers, the
// footer and the time of the update. The bars scale to the largest count, as
// on the results screen; their SVG scales to the width of the page, and the
// choice texts are HTML, so a long one wraps instead of widening the page.
#include "booth/web/web_page.h"

#include <algorithm>

#include "booth/reports/vote_shares.h"
#include "booth/web/web_text.h"

namespace pollwick {

namespace {

constexpr int kBarTenths = 1000;  // a bar's width in tenths of a percent of the chart

constexpr char kStyle[] = R"(*{box-sizing:border-box}
body{margin:0;padding:12px;font-family:"DejaVu Sans",Verdana,sans-serif;line-height:1.4;color:#1a1a1a;background:#fff}
main{max-width:960px;margin:0 auto}
h1{font-size:1.5rem;margin:0 0 16px;overflow-wrap:anywhere}
.chart{margin:0;padding:0}
.row{margin:0 0 14px}
.label{display:flex;flex-wrap:wrap;justify-content:space-between;gap:0 12px}
.text{flex:1 1 12em;min-width:0;overflow-wrap:anywhere}
.numbers{white-space:nowrap;font-weight:bold;font-variant-numeric:tabular-nums}
svg.bar{display:block;width:100%;height:18px}
.track{fill:#e4e4e4}
.fill{fill:#1f5fa8}
.total{font-size:1.1rem}
table{width:100%;border-collapse:collapse;margin:16px 0}
caption{text-align:left;font-weight:bold;padding:0 0 4px}
th,td{border:1px solid #8c8c8c;padding:4px 8px;text-align:left;overflow-wrap:anywhere}
th[scope=row]{font-weight:normal}
.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
footer{border-top:1px solid #8c8c8c;margin-top:16px;color:#404040}
)";

std::string Percent(int tenths) { return ShareDecimal(tenths) + "%"; }

std::string VotesText(int votes) { return std::to_string(votes) + (votes == 1 ? " vote" : " votes"); }

// "2026-12-24T20:03:44+01:00" as "2026-12-24 20:03:44 +01:00".
std::string ReadableTime(const std::string& iso) {
  std::string text = iso;
  std::replace(text.begin(), text.end(), 'T', ' ');
  if (text.size() > 6) text.insert(text.size() - 6, " ");
  return text;
}

// An empty title line would leave the page without a heading to find it by.
std::string Heading(const WebResults& results) {
  return HtmlEscaped(results.title.empty() ? "Poll results" : results.title);
}

std::string Head(const WebResults& results) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         Heading(results) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n";
}

std::string Bar(const WebChoice& choice, int largest) {
  const std::string id = "bar-" + std::to_string(choice.number);
  const std::string text = HtmlEscaped(choice.text);
  const std::string width = Percent(BarLength(std::max(choice.votes, 0), largest, kBarTenths));
  return "<div class=\"row\" role=\"listitem\">\n<div class=\"label\"><span class=\"text\">" +
         std::to_string(choice.number) + ". " + text + "</span> <span class=\"numbers\"><span class=\"count\">" +
         std::to_string(choice.votes) + "</span> " + (choice.votes == 1 ? "vote" : "votes") +
         " &middot; <span class=\"share\">" + Percent(choice.share_tenths) + "</span></span></div>\n" +
         "<svg class=\"bar\" role=\"img\" aria-labelledby=\"" + id +
         "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"18\"><title id=\"" + id + "\">" + text +
         ": " + VotesText(choice.votes) + ", " + Percent(choice.share_tenths) + "</title>" +
         "<rect class=\"track\" x=\"0\" y=\"0\" width=\"100%\" height=\"18\"/>" +
         "<rect class=\"fill\" x=\"0\" y=\"0\" width=\"" + width + "\" height=\"18\"/></svg>\n</div>\n";
}

std::string Chart(const WebResults& results) {
  int largest = 0;
  for (const WebChoice& choice : results.choices) largest = std::max(largest, choice.votes);
  // A list to assistive technology, but no HTML list: a text browser would
  // number each choice a second time.
  std::string out = "<div class=\"chart\" role=\"list\" aria-label=\"Votes per choice\">\n";
  for (const WebChoice& choice : results.choices) out += Bar(choice, largest);
  return out + "</div>\n<p class=\"total\">Total: <strong id=\"total\">" + std::to_string(results.total) +
         "</strong> " + (results.total == 1 ? "vote" : "votes") + "</p>\n";
}

std::string Table(const WebResults& results) {
  std::string out =
      "<table>\n<caption>Votes per choice</caption>\n<thead><tr><th scope=\"col\" class=\"n\">No.</th><th "
      "scope=\"col\">Choice</th><th scope=\"col\" class=\"n\">Votes</th><th scope=\"col\" "
      "class=\"n\">Share</th></tr></thead>\n<tbody>\n";
  for (const WebChoice& choice : results.choices) {
    out += "<tr><td class=\"n\">" + std::to_string(choice.number) + "</td><th scope=\"row\">" +
           HtmlEscaped(choice.text) + "</th><td class=\"n\">" + std::to_string(choice.votes) + "</td><td class=\"n\">" +
           Percent(choice.share_tenths) + "</td></tr>\n";
  }
  return out + "</tbody>\n<tfoot><tr><th scope=\"row\" colspan=\"2\">Total</th><td class=\"n\">" +
         std::to_string(results.total) + "</td><td></td></tr></tfoot>\n</table>\n";
}

std::string Footer(const WebResults& results) {
  std::string out = "<footer>\n";
  if (!results.footer.empty()) out += "<p>" + HtmlEscaped(results.footer) + "</p>\n";
  return out + "<p>Updated <time datetime=\"" + HtmlEscaped(results.updated) + "\">" +
         HtmlEscaped(ReadableTime(results.updated)) + "</time></p>\n</footer>\n";
}

}  // namespace

std::string ResultsPage(const WebResults& results) {
  return Head(results) + "<body>\n<main>\n<h1>" + Heading(results) + "</h1>\n" + Chart(results) + Table(results) +
         Footer(results) + "</main>\n</body>\n</html>\n";
}

}  // namespace pollwick
