#include "host/core/check_report.h"

#include <gtest/gtest.h>

namespace {

using core::Group;
using core::Verdict;

// A failure outranks the warnings before it: it becomes the reason, and the warning that was the
// reason moves beneath it, marked as a warning.
TEST(CheckReport, TheWorstFindingLeadsAndTheRestFollowBeneath) {
  Group g{"values"};
  g.warn("element 2 (Needle): callback with 1e300", "returns inf");
  g.fail("element 3 (Needle): callback with nan", "crashed at 0x10001234");
  g.fail("element 4 (Icon): callback with nan", "crashed at 0x10001288");
  EXPECT_EQ(g.verdict, Verdict::Fail);
  EXPECT_EQ(core::format_group(g),
            "  FAIL  values     element 3 (Needle): callback with nan: crashed at 0x10001234\n"
            "                   element 4 (Icon): callback with nan: crashed at 0x10001288\n"
            "                   WARN element 2 (Needle): callback with 1e300: returns inf\n");
  EXPECT_EQ(core::format_group(g, 1),
            "  FAIL  values     element 3 (Needle): callback with nan: crashed at 0x10001234\n"
            "                   element 4 (Icon): callback with nan: crashed at 0x10001288\n"
            "                   and 1 more (all of them in the --json report)\n");
}

TEST(CheckReport, GroupsNotRunCountInNoTotal) {
  Group pass{"file"}, warn{"pictures"}, skipped{"mouse"};
  pass.reason = "32-bit Windows DLL";
  warn.warn("element 1", "overhangs");
  skipped.not_run("not run: the records must pass first");
  const auto t = core::totals({{"a.gau", {pass, warn, skipped}}});
  EXPECT_EQ(core::format_totals(t), "1 passed, 1 warned, 0 failed");
  EXPECT_EQ(core::format_group(skipped),
            "  ----  mouse      not run: the records must pass first\n");
}

// Texts come from modules and paths: quotes, controls and bytes of no known code page must leave
// the document valid JSON and valid UTF-8.
TEST(CheckReport, JsonEscapesWhatModulesHold) {
  Group g{"records"};
  g.fail("tooltip \"x\\y\"", std::string("tab\there\x01 caf\xe9\x1f"));
  const std::string json = core::format_json({{"C:\\gauges\\a.gau", {g}}});
  EXPECT_NE(json.find(R"("path": "C:\\gauges\\a.gau")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("where": "tooltip \"x\\y\"")"), std::string::npos) << json;
  EXPECT_NE(json.find("\"what\": \"tab\\there\\u0001 caf\xc3\xa9\\u001f\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"failed\": 1\n}"), std::string::npos) << json;
  EXPECT_EQ(core::format_json({}),
            "{\n  \"modules\": [],\n  \"passed\": 0,\n  \"warned\": 0,\n  \"failed\": 0\n}\n");
}

// A module's texts cannot start a line of the report of their own: a forged "PASS" stays inside
// the line it came in.
TEST(CheckReport, ATextOfAModuleStaysOnItsLine) {
  Group g{"mouse"};
  g.warn("gauge x\n  PASS  mouse      forged", "tab\there\x1b[2J\r");
  EXPECT_EQ(core::format_group(g),
            "  WARN  mouse      gauge x\\n  PASS  mouse      forged: tab\\there\\x1b[2J\\r\n");
  EXPECT_EQ(core::format_module({"a\nb.gau", {}}), "a\\nb.gau\n");
}

// A group handed from one process to another arrives as it was, texts of every byte included;
// a cut-off one is no group.
TEST(CheckReport, AGroupHandedOverArrivesWholeOrNotAtAll) {
  Group g{"lifecycle"};
  g.fail("gauge a\tb", "line\nnext \\n back\\slash\t");
  g.warn("", "");
  Group skipped{"values"};
  skipped.not_run("not run: the module faults as it loads; see lifecycle");
  for (const Group& sent : {g, skipped, Group{"file", Verdict::Pass, "32-bit", {}}}) {
    const std::string text = core::encode_group(sent);
    const auto back = core::decode_group(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(core::encode_group(*back), text);
    EXPECT_EQ(back->reason, sent.reason);
    EXPECT_EQ(back->verdict, sent.verdict);
    ASSERT_EQ(back->findings.size(), sent.findings.size());
    for (size_t i = 0; i < sent.findings.size(); ++i) {
      EXPECT_EQ(back->findings[i].where, sent.findings[i].where);
      EXPECT_EQ(back->findings[i].what, sent.findings[i].what);
    }
    for (size_t cut = 0; cut < text.size(); ++cut)
      EXPECT_FALSE(core::decode_group(text.substr(0, cut))) << cut;
    EXPECT_FALSE(core::decode_group(text + text));
  }
}

}  // namespace
