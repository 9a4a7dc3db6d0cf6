/*
 * Gathers the findings of a group of checks under one verdict and writes groups in three forms:
 * indented text, one JSON document and a tab-separated record that another process reads back.
 * Group::warn and Group::fail choose the verdict and reason as findings arrive, and format_group
 * later compares findings with that reason so that it is not printed twice. One table gives the
 * words and keys of the verdicts to the writers and to decode_group. The encoder and decoder have
 * to agree on field order and escapes.
 */
#include "host/core/check_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/core/text.h"

namespace core {

namespace {

// Group::warn and Group::fail build the reason here and format_group compares findings against it
// through the same call, so both must keep using one format.
std::string joined(const std::string& where, const std::string& what) {
  return where.empty() ? what : where + ": " + what;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  // The bytes are read unsigned: as a signed char, one above 0x7f would be negative and pass for a
  // control character below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", c);
          out += u;
        } else {
          // Module texts are single bytes of no known code page: every byte above 0x7f is taken
          // as Latin-1, so that the document stays valid UTF-8 whatever a module holds.
          if (c < 0x80) {
            out += char(c);
          } else {
            // Two UTF-8 bytes carry the value, the top two bits in the first: 0xe9 becomes 0xc3
            // 0xa9.
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
          }
        }
    }
  }
  return out + "\"";
}

// Each verdict as the report's line shows it and as JSON and the groups' processes say it.
struct VerdictInfo {
  Verdict verdict;
  const char* word;
  // Must differ from row to row and hold no tab, since encode_group writes it unescaped and
  // verdict_of finds the row by it.
  const char* key;
};
constexpr VerdictInfo kVerdicts[] = {
    {Verdict::Pass, "PASS", "pass"},
    {Verdict::Warn, "WARN", "warn"},
    {Verdict::Fail, "FAIL", "fail"},
    {Verdict::NotRun, "----", "not run"},
};

const VerdictInfo& info(Verdict v) {
  for (const VerdictInfo& i : kVerdicts)
    if (i.verdict == v) return i;
  // A value outside the table reads as the last row, so NotRun has to stay last.
  return kVerdicts[std::size(kVerdicts) - 1];
}

const char* verdict_key(Verdict v) { return info(v).key; }

}  // namespace

const char* verdict_word(Verdict v) { return info(v).word; }

// Only the first warning on a passing group sets the reason. After a failure, or on a group not
// run, the finding is listed but verdict and reason stay.
void Group::warn(std::string where, std::string what) {
  if (verdict == Verdict::Pass) {
    verdict = Verdict::Warn;
    reason = joined(where, what);
  }
  // The strings are moved only here, after joined has read them for the reason.
  findings.push_back({Verdict::Warn, std::move(where), std::move(what)});
}

// The first failure replaces the verdict and reason of an earlier warning; later failures are only
// added to the findings.
void Group::fail(std::string where, std::string what) {
  if (verdict != Verdict::Fail) {
    verdict = Verdict::Fail;
    reason = joined(where, what);
  }
  findings.push_back({Verdict::Fail, std::move(where), std::move(what)});
}

// Findings already made are kept, but the group no longer counts in totals.
void Group::not_run(std::string why) {
  verdict = Verdict::NotRun;
  reason = std::move(why);
}

Totals totals(const std::vector<ModuleReport>& reports) {
  Totals t;
  for (const auto& r : reports)
    for (const auto& g : r.groups) {
      if (g.verdict == Verdict::Pass) ++t.passed;
      if (g.verdict == Verdict::Warn) ++t.warned;
      if (g.verdict == Verdict::Fail) ++t.failed;
    }
  return t;
}

// For display only: a backslash is left as it is, so the text cannot be turned back, unlike what
// field writes.
std::string one_line(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f)
      out += printf_text("\\x%02x", unsigned(c));
    else
      out += char(c);
  }
  return out;
}

std::string format_group(const Group& g, size_t findings_shown) {
  std::string name = one_line(g.name);
  // Pads the name to 11 columns, with one space at least after a longer name. With two spaces, the
  // four-letter word and two more spaces, the reason starts at column 19, where the further
  // findings are indented to.
  name.resize(std::max<size_t>(name.size() + 1, 11), ' ');
  std::string out =
      "  " + std::string(verdict_word(g.verdict)) + "  " + name + one_line(g.reason) + "\n";
  // The reason is the first finding that set the verdict; the others follow beneath it, the
  // failures first, a warning under a failure marked as one.
  std::vector<const Finding*> rest;
  bool reason_skipped = false;
  for (Verdict v : {Verdict::Fail, Verdict::Warn})
    for (const auto& f : g.findings) {
      if (f.verdict != v) continue;
      // Only one match is left out: a second finding with the same text is still listed. When the
      // reason is not the text of a finding, nothing is skipped.
      if (!reason_skipped && f.verdict == g.verdict && joined(f.where, f.what) == g.reason) {
        reason_skipped = true;
        continue;
      }
      rest.push_back(&f);
    }
  const std::string indent(19, ' ');
  for (size_t i = 0; i < rest.size() && i < findings_shown; ++i) {
    const std::string mark = rest[i]->verdict == g.verdict ? "" : "WARN ";
    out += indent + mark + one_line(joined(rest[i]->where, rest[i]->what)) + "\n";
  }
  // Counts what was cut off: ten further findings with eight shown end in "and 2 more".
  if (rest.size() > findings_shown)
    out += indent + "and " + std::to_string(rest.size() - findings_shown) +
           " more (all of them in the --json report)\n";
  return out;
}

std::string format_module(const ModuleReport& report, size_t findings_shown) {
  std::string out = one_line(report.path) + "\n";
  for (const auto& g : report.groups) out += format_group(g, findings_shown);
  return out;
}

std::string format_totals(const Totals& t) {
  return std::to_string(t.passed) + " passed, " + std::to_string(t.warned) + " warned, " +
         std::to_string(t.failed) + " failed";
}

std::string format_json(const std::vector<ModuleReport>& reports) {
  std::string out = "{\n  \"modules\": [";
  for (size_t m = 0; m < reports.size(); ++m) {
    const auto& r = reports[m];
    out +=
        std::string(m ? "," : "") + "\n    {\"path\": " + json_string(r.path) + ", \"groups\": [";
    for (size_t i = 0; i < r.groups.size(); ++i) {
      const auto& g = r.groups[i];
      out += std::string(i ? "," : "") + "\n      {\"name\": " + json_string(g.name) +
             ", \"verdict\": \"" + verdict_key(g.verdict) +
             "\", \"reason\": " + json_string(g.reason) + ", \"findings\": [";
      for (size_t k = 0; k < g.findings.size(); ++k) {
        const auto& f = g.findings[k];
        out += std::string(k ? "," : "") + "\n        {\"verdict\": \"" + verdict_key(f.verdict) +
               "\", \"where\": " + json_string(f.where) + ", \"what\": " + json_string(f.what) +
               "}";
      }
      // With no findings the list closes on the same line, as "[]".
      out += g.findings.empty() ? "]}" : "\n      ]}";
    }
    out += "\n    ]}";
  }
  const Totals t = totals(reports);
  // With no modules the list closes at once, and the three counts are still written, as zeros.
  out += std::string(reports.empty() ? "" : "\n  ") +
         "],\n  \"passed\": " + std::to_string(t.passed) +
         ",\n  \"warned\": " + std::to_string(t.warned) +
         ",\n  \"failed\": " + std::to_string(t.failed) + "\n}\n";
  return out;
}

namespace {

// Fields apart by tabs, records by line ends: both written as escapes inside a field.
std::string field(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped as well, or a backslash followed by n in a text would be read back
    // as a line end.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Undoes field after splitting at the tabs. Escaped tabs hold no tab byte, so each real one parts
// two fields.
std::vector<std::string> fields(std::string_view line) {
  // Starts with one empty field, so even an empty line gives decode_group an f[0] to look at.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      out.emplace_back();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      // Skips past the escaped character, so that of two backslashes the second does not begin an
      // escape of its own.
      const char c = line[++i];
      out.back() += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out.back() += line[i];
    }
  }
  return out;
}

std::optional<Verdict> verdict_of(const std::string& text) {
  for (const VerdictInfo& i : kVerdicts)
    if (text == i.key) return i.verdict;
  return std::nullopt;
}

}  // namespace

std::string encode_group(const Group& g) {
  std::string out =
      "group\t" + field(g.name) + "\t" + verdict_key(g.verdict) + "\t" + field(g.reason) + "\n";
  for (const auto& f : g.findings)
    out += std::string("finding\t") + verdict_key(f.verdict) + "\t" + field(f.where) + "\t" +
           field(f.what) + "\n";
  return out + "end\n";
}

// Accepts one group line, then its findings, then an end line with nothing after it. Another
// order, field count or verdict key gives nothing.
std::optional<Group> decode_group(std::string_view text) {
  std::optional<Group> g;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // A last line without its line end was cut short, so the whole text is refused.
    if (end == std::string_view::npos) return std::nullopt;
    const std::vector<std::string> f = fields(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (f[0] == "end" && f.size() == 1 && g && text.empty()) return g;
    if (f[0] == "group" && f.size() == 4 && !g && verdict_of(f[2])) {
      g = Group{f[1], *verdict_of(f[2]), f[3], {}};
    } else if (f[0] == "finding" && f.size() == 4 && g && verdict_of(f[1])) {
      // Added directly rather than through warn or fail, so that the verdict and reason stay as
      // they were sent.
      g->findings.push_back({*verdict_of(f[1]), f[2], f[3]});
    } else {
      return std::nullopt;
    }
  }
  // The text ran out before an end line: the findings so far may not be all of them.
  return std::nullopt;
}

}  // namespace core
