// The report of gaugebench check: per module, six groups of checks, each PASS, WARN or FAIL with
// what it found. Written as text for a gauge author and as JSON for a CI system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class Verdict { Pass, Warn, Fail, NotRun };

const char* verdict_word(Verdict v);  // "PASS", "WARN", "FAIL", "----"

// One thing a group found.
struct Finding {
  Verdict verdict;    // Warn or Fail
  std::string where;  // the record and field, or the callback and the action
  std::string what;   // what is wrong, in words a gauge author reads
};

struct Group {
  std::string name;                 // "file", "records", "pictures", "lifecycle", "values", "mouse"
  Verdict verdict = Verdict::Pass;  // the worst of the findings; NotRun when it could not run
  std::string reason;  // one short line: what was checked, the first failure, or why not run
  std::vector<Finding> findings;

  void warn(std::string where, std::string what);
  void fail(std::string where, std::string what);
  void not_run(std::string why);
};

struct ModuleReport {
  std::string path;
  std::vector<Group> groups;  // in the order they ran
};

struct Totals {
  int passed = 0, warned = 0, failed = 0;  // groups; a group not run counts in none
};
Totals totals(const std::vector<ModuleReport>& reports);

// A group's line, indented under its module's: verdict, name, reason; then its further findings
// beneath, at most `findings_shown` with a count of the rest.
std::string format_group(const Group& group, size_t findings_shown = 8);
// The module's path on a line, then its groups.
std::string format_module(const ModuleReport& report, size_t findings_shown = 8);
std::string format_totals(const Totals& t);  // "66 passed, 0 warned, 0 failed"

// The whole report as one JSON document, every finding included.
std::string format_json(const std::vector<ModuleReport>& reports);

// A group as one process hands it to another, and read back: nothing when the text is not a
// whole group (the process that wrote it ended before it was done).
std::string encode_group(const Group& group);
std::optional<Group> decode_group(std::string_view text);

// A text as one line of the report shows it: line ends, tabs and other control characters
// written as escapes, so that no text of a module can start a line of its own.
std::string one_line(std::string_view text);

}  // namespace core
