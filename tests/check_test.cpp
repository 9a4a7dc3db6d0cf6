// gaugebench check as a gauge author runs it: each planted fault found by the group that should
// find it and by no other, the shipped modules clean, and the report's totals, JSON and exit
// status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "host/win32/check/check.h"
#include "tests/support.h"

namespace {

using test::gaugebench;
using test::Outcome;

// Per module (its file name), the verdict word of each group line in the text report.
using Verdicts = std::map<std::string, std::string>;  // group -> PASS, WARN, FAIL or ----

std::map<std::string, Verdicts> verdicts(const std::string& report) {
  std::map<std::string, Verdicts> out;
  std::istringstream in(report);
  std::string line, module;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ' && line.ends_with(".gau")) {
      module = line.substr(line.find_last_of("\\/") + 1);
      continue;
    }
    // "  FAIL  lifecycle  reason"; a finding beneath it is indented further.
    if (module.empty() || line.size() < 8 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
      continue;
    std::istringstream words(line);
    std::string verdict, group;
    words >> verdict >> group;
    out[module][group] = verdict;
  }
  return out;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The verdicts of a module's groups in the table's order: "PASS FAIL ---- ...".
std::string verdict_line(const Verdicts& v) {
  std::string line;
  for (const auto& group : host::check::kGroups)
    line += (line.empty() ? "" : " ") + (v.count(group.name) ? v.at(group.name) : "?");
  return line;
}

// Each fixture plants one fault, and the group that should find it fails. The groups after a
// failed records group are not run, nor those after a gauge that faults at its very start.
TEST(Check, EachPlantedFaultIsFoundByItsGroupAndNoOther) {
  const struct {
    const char* module;
    const char* verdicts;  // file, records, pictures, lifecycle, values, mouse
  } fixtures[] = {
      {"check_runtime_import", "FAIL PASS PASS PASS PASS PASS"},
      {"check_phase_outside", "PASS FAIL ---- ---- ---- ----"},
      {"check_no_mask", "PASS PASS FAIL PASS PASS PASS"},
      {"check_cdecl", "PASS PASS PASS FAIL ---- ----"},
      {"check_sound_leak", "PASS PASS PASS FAIL PASS PASS"},
      {"check_sound_steal", "PASS PASS PASS FAIL PASS PASS"},
      {"check_named_left", "PASS PASS PASS FAIL PASS PASS"},
      {"check_nan_crash", "PASS PASS PASS PASS FAIL PASS"},
  };
  std::string arguments = "check --quick";
  for (const auto& f : fixtures)
    arguments.append(" ").append(quoted(test::test_gauge_path(f.module)));
  // The stand-in runtime library that check_runtime_import imports lies in a folder of its own,
  // where only the PATH leads the loader: the module loads, and only its imports are at fault.
  char path[32768];
  const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
  const std::string old_path(path, n < sizeof path ? n : 0);
  SetEnvironmentVariableA("PATH",
                          (test::build_dir() + "\\test-gauges\\runtime;" + old_path).c_str());
  const Outcome r = gaugebench(arguments, 120000);
  SetEnvironmentVariableA("PATH", old_path.c_str());

  EXPECT_EQ(r.status, 1u) << r.output;
  EXPECT_TRUE(r.output.ends_with(std::string(", 0 warned, ") + std::to_string(std::size(fixtures)) +
                                 " failed\n"))
      << r.output;
  const auto found = verdicts(r.output);
  for (const auto& f : fixtures) {
    auto it = found.find(std::string(f.module) + ".gau");
    ASSERT_NE(it, found.end()) << f.module << "\n" << r.output;
    EXPECT_EQ(verdict_line(it->second), f.verdicts) << f.module << "\n" << r.output;
  }
}

// A module that does to its process what a gauge must never do: each group runs in a process of
// its own, and what ended, stopped or changed that process is a finding of the group, in a
// report that ends with its totals. What the module wrote to its standard output and error is
// shown, never mixed into the report.
TEST(Check, AModuleThatEndsOrChangesItsProcessFailsTheGroupThatRanIt) {
  const struct {
    const char* module;
    const char* verdicts;  // file, records, pictures, lifecycle, values, mouse
    const char* says;      // parts of the report, "|" between them
    const char* totals;
  } fixtures[] = {
      {"check_exit_value", "PASS PASS PASS PASS FAIL PASS",
       "  FAIL  values     check_exit_value: value callback of element 2 (Needle): ended the "
       "check's process (exit status 0)",
       "5 passed, 0 warned, 1 failed"},
      {"check_exit_click", "PASS PASS PASS PASS PASS FAIL",
       "  FAIL  mouse      check_exit_click: mouse callback of area 1, called for a left-button "
       "click at (0, 0): ended the check's process",
       "5 passed, 0 warned, 1 failed"},
      {"check_exit_kill", "PASS PASS PASS FAIL FAIL FAIL",
       "  FAIL  lifecycle  check_exit_kill: service callback at PreKill (12): ended the check's "
       "process",
       "3 passed, 0 warned, 3 failed"},
      {"check_fpu_dllmain", "PASS PASS PASS FAIL ---- ----",
       "  FAIL  lifecycle  loading: its DllMain left the x87 control word at 0x027a, where it was "
       "given 0x027f",
       "3 passed, 0 warned, 1 failed"},
      {"check_fpu_install", "PASS PASS PASS FAIL ---- ----",
       "check_fpu_install: service callback at PreInstall (2) (check_fpu_install+0x|) left the x87 "
       "control word at 0x007f, where it was given 0x027f",
       "3 passed, 0 warned, 1 failed"},
      {"check_folder", "PASS PASS PASS FAIL ---- ----",
       "changed the current folder to \"C:\\\": the simulator's own code runs on",
       "3 passed, 0 warned, 1 failed"},
      {"check_thread_left", "PASS PASS PASS FAIL PASS PASS",
       "  FAIL  lifecycle  gauge check_thread_left, one instance, sound library held: a thread "
       "started at check_thread_left+0x",
       "5 passed, 0 warned, 1 failed"},
      {"check_thread_crash", "PASS PASS PASS FAIL FAIL FAIL",
       "  FAIL  lifecycle  a thread crashed (exception 0xc0000005 at 0x|) outside the calls the "
       "check makes into the module: the check's process ended there (the call under way: "
       "check_thread_crash: service callback at PreInstall (2))",
       "3 passed, 0 warned, 3 failed"},
      {"check_output", "PASS PASS PASS WARN WARN WARN",
       "  WARN  values     standard output: the module wrote 26 bytes to it, which the simulator "
       "does not show (a gauge has no console): \"  PASS  mouse      forged\\n\"\n"
       "                   standard error: the module wrote 5 bytes to it",
       "3 passed, 3 warned, 0 failed"},
      {"check_blocked", "PASS PASS PASS PASS FAIL PASS",
       "  FAIL  values     check_blocked: value callback of element 2 (Needle): has not returned "
       "for 12 s and waits in the system, where it cannot be stopped safely: the check's process "
       "ended there\n",
       "5 passed, 0 warned, 1 failed"},
      {"check_stall", "PASS PASS PASS PASS FAIL PASS",
       "  FAIL  values     check_stall: value callback of element 2 (Needle): hung: no module call "
       "started or ended for 20 s, so the check ended its process\n",
       "5 passed, 0 warned, 1 failed"},
      {"check_dllmain_hang", "PASS FAIL ---- ---- ---- ----",
       "  FAIL  records    loading: its DllMain did not return within 2 s: stopped",
       "1 passed, 0 warned, 1 failed"},
  };
  // Each its own check, all at once: most of their time is waiting for a stop.
  std::vector<Outcome> outcomes(std::size(fixtures));
  std::vector<std::thread> runs;
  for (size_t i = 0; i < std::size(fixtures); ++i)
    runs.emplace_back([&, i] {
      outcomes[i] =
          gaugebench("check --quick " + quoted(test::test_gauge_path(fixtures[i].module)));
    });
  for (auto& t : runs) t.join();
  for (size_t i = 0; i < std::size(fixtures); ++i) {
    const auto& f = fixtures[i];
    const Outcome& r = outcomes[i];
    SCOPED_TRACE(f.module);
    EXPECT_EQ(r.status, std::string(f.totals).ends_with(" 0 failed") ? 0u : 1u) << r.output;
    EXPECT_TRUE(r.output.ends_with(std::string("\n\n") + f.totals + "\n")) << r.output;
    for (std::string_view says = f.says; !says.empty();) {
      const std::string_view part = says.substr(0, says.find('|'));
      EXPECT_NE(r.output.find(part), std::string::npos) << part << "\n" << r.output;
      says.remove_prefix(std::min(says.size(), part.size() + 1));
    }
    EXPECT_EQ(r.output.find("\n  PASS  mouse      forged"), std::string::npos) << r.output;
    const auto found = verdicts(r.output);
    ASSERT_EQ(found.size(), 1u) << r.output;
    EXPECT_EQ(verdict_line(found.begin()->second), f.verdicts) << r.output;
  }
}

TEST(Check, TheShippedModulesPassAndTheJsonSaysSo) {
  const auto modules = test::shipped_modules();
  // The report goes in place whole, over the previous run's, and nothing else is left beside it.
  const std::string folder = test::build_dir() + "\\tests\\check-json";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string json = folder + "\\check_shipped.json";
  std::ofstream(json) << "{\"passed\": 999}";
  std::string arguments = "check --quick --json " + quoted(json);
  for (const auto& m : modules) arguments.append(" ").append(quoted(test::gauge_path(m)));
  const Outcome r = gaugebench(arguments, 180000);
  EXPECT_EQ(r.status, 0u) << r.output;
  const std::string total = std::to_string(6 * modules.size()) + " passed, 0 warned, 0 failed\n";
  EXPECT_TRUE(r.output.ends_with("\n\n" + total)) << r.output;
  const auto found = verdicts(r.output);
  EXPECT_EQ(found.size(), modules.size()) << r.output;
  std::ifstream in(json, std::ios::binary);
  const std::string document{std::istreambuf_iterator<char>(in), {}};
  for (const auto& m : modules)
    EXPECT_NE(document.find(m + ".gau\""), std::string::npos) << m << "\n" << document;
  EXPECT_NE(document.find("\"passed\": " + std::to_string(6 * modules.size()) +
                          ",\n  \"warned\": 0,\n  \"failed\": 0\n}\n"),
            std::string::npos)
      << document;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(Check, BadUsageIsRefusedBeforeAnyModuleIsChecked) {
  const std::string vsi = quoted(test::gauge_path("ZB_Quen_VSI"));
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"check", "check takes 1 argument or more, not 0"},
      {"check " + vsi + " no_such.gau", "no_such.gau: no such module file"},
      {"check " + vsi + " --json " + quoted(test::build_dir()), "cannot write the JSON report"},
      {"check " + vsi + " --set altitude=1", "check does not take --set"},
  };
  for (const auto& c : cases) {
    const Outcome r = gaugebench(c.arguments);
    EXPECT_EQ(r.status, 2u) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    // Nothing was checked: no group line.
    EXPECT_EQ(r.output.find("PASS"), std::string::npos) << r.output;
  }
}

}  // namespace
