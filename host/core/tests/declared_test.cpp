// Variables files: their lines, their mistakes, and the declared variables and events beside the
// catalogue in every lookup that reads names.
#include "host/core/declared.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/core/events.h"
#include "host/core/scenario.h"
#include "host/core/variables.h"

namespace {

constexpr char kAirspeed[] =
    "# the airspeed indicator's own\n"
    "var 510 airspeed knots 120 0 400 indicated airspeed, on the needle\r\n"
    "\n"
    "var 511  airspeed_bug\tknots 140 40 300   the bug set with the knob  # a comment\n"
    "event 70001 airspeed bug up\n";

// Declarations outlive the test that makes them, since core keeps them outside any object the
// tests hold. They are forgotten before each test so that it starts from the catalogue alone, and
// after it so that tests without this fixture do not see them.
struct Declared : testing::Test {
  void SetUp() override { core::forget_declarations(); }
  void TearDown() override { core::forget_declarations(); }
};

TEST_F(Declared, LinesNameTokensAndEvents) {
  const core::VarsFile f = core::parse_vars_file(kAirspeed, "asi.vars");
  ASSERT_EQ(f.variables.size(), 2u);
  // The second variable is the harder one to read: two spaces before its name, a tab before its
  // unit, three spaces before its meaning and a comment behind it.
  const core::DeclaredVariable& v = f.variables[1];
  EXPECT_EQ(v.token, 511u);
  EXPECT_EQ(v.name, "airspeed_bug");
  EXPECT_EQ(v.unit, "knots");
  EXPECT_EQ(v.cruise, 140);
  EXPECT_EQ(v.range.low, 40);
  EXPECT_EQ(v.range.high, 300);
  EXPECT_EQ(v.meaning, "the bug set with the knob");
  EXPECT_EQ(v.line, 4);
  // Everything after the high end is the meaning, its comma and inner spaces included, but without
  // the carriage return that ends this line in the text.
  EXPECT_EQ(f.variables[0].meaning, "indicated airspeed, on the needle");
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].id, 70001u);
  EXPECT_EQ(f.events[0].name, "airspeed bug up");
}

// Each text goes to the parser alone, without being declared, so clashes with the catalogue or
// with an earlier line must be found while parsing.
TEST_F(Declared, MistakesAreToldWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A message is looked for anywhere in the error, so rows that leave out the "f.vars:1:" prefix
  // check the wording but not the line. Most rows vary one field of a sound line such as "var 510
  // a knots 1 0 2 m": token, name, unit, default, low end, high end, meaning.
  const Case cases[] = {
      {"vra 510 a knots 1 0 2 m", "f.vars:1: unknown declaration \"vra\": \"var\" or \"event\""},
      {"var 510 a knots 1 0 2", "f.vars:1: expected its meaning"},
      {"var 510 a knots", "f.vars:1: expected default"},
      {"var x a knots 1 0 2 m", "f.vars:1: malformed token \"x\": a whole number"},
      {"var -3 a knots 1 0 2 m", "malformed token \"-3\""},
      {"var 0 a knots 1 0 2 m", "f.vars:1: token 0 names no variable"},
      {"var 510 9a knots 1 0 2 m", "malformed name \"9a\": a letter or _, then letters"},
      {"var 510 a=b knots 1 0 2 m", "malformed name \"a=b\""},
      {"var 510 a knots fast 0 2 m", "malformed default \"fast\": a finite number"},
      {"var 510 a knots nan 0 2 m", "malformed default \"nan\""},
      {"var 510 a knots 1 2 2 m", "the slider's low end must lie below its high end"},
      {"var 510 a knots 5 0 2 m", "the default 5 lies outside the slider's range 0 to 2"},
      {"\n\nvar 510 a u 1 0 2 m\nvar 510 b u 1 0 2 m",
       "f.vars:4: token 510 is declared already on line 3"},
      {"var 510 a u 1 0 2 m\nvar 511 a u 1 0 2 m", "f.vars:2: \"a\" is declared already on line 1"},
      {"var 128 a u 1 0 2 m", "token 128 is the panel's own throttle1_position: leave it out"},
      {"var 510 heading u 1 0 2 m", "\"heading\" is the panel's own token 81: choose another name"},
      {"event 70001", "f.vars:1: expected its name"},
      {"event 65580 mine", "event 65580 is the panel's own \"autopilot master toggle\""},
      {"event 70001 a\nevent 70001 b", "f.vars:2: event 70001 is declared already on line 1"},
  };
  for (const Case& c : cases) {
    try {
      core::parse_vars_file(c.text, "f.vars");
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const core::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << "\n"
                                                                          << e.what();
    }
  }
  // A file that cannot be opened is reported with the same exception type as a malformed one, so a
  // caller needs one handler for both.
  EXPECT_THROW(core::load_vars_file(testing::TempDir() + "no/such.vars"), core::InputError);
}

// Two modules may declare the same variable alike; otherwise both lines are named, and nothing
// of the refused file is declared.
TEST_F(Declared, FilesDeclaringAlikeAgreeOthersAreRefused) {
  core::declare(core::parse_vars_file(kAirspeed, "asi.vars"));
  // The same content under another file name is accepted and adds nothing: the counts stay at two
  // variables and one event.
  core::declare(core::parse_vars_file(kAirspeed, "asi_copy.vars"));
  EXPECT_EQ(core::declared_variables().size(), 2u);
  EXPECT_EQ(core::declared_events().size(), 1u);
  // Three ways to clash: the same token and name with another range (high end 500 against 400),
  // the same name under another token, and the same event number with another name. The earlier
  // place named is in asi.vars, the first file that declared it, not in the copy.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"var 600 fine u 0 0 1 m\nvar 510 airspeed knots 120 0 500 indicated airspeed, on the needle",
       "other.vars:2: token 510 \"airspeed\" differs from asi.vars:2: token 510 \"airspeed\""},
      {"var 600 airspeed knots 120 0 400 x",
       "other.vars:1: token 600 \"airspeed\" differs from asi.vars:2: token 510 \"airspeed\""},
      {"event 70001 airspeed bug down",
       "other.vars:1: event 70001 \"airspeed bug down\" differs "
       "from asi.vars:5: \"airspeed bug up\""},
  };
  for (const auto& c : cases) {
    try {
      // Parsing must succeed here, since each text is sound by itself; the clash shows only
      // against what is already declared.
      core::declare(core::parse_vars_file(c.text, "other.vars"));
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const core::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Token 600 stands before the clashing line in the first text, so a declare that registered
  // lines as it went would leave it behind.
  EXPECT_EQ(core::known_variable(600), nullptr);  // the first line of a refused file
  EXPECT_EQ(core::declared_variables().size(), 2u);
}

// Declared names work wherever names are read: assignments without a warning, state files,
// scenarios (whose target is read first), the default flight state, event lines and ranges.
TEST_F(Declared, DeclaredNamesAreReadAsTheCataloguesAre) {
  // Checked before declaring, so that the results further down can only come from the file. A
  // token nobody knows gets the fallback range instead of an error.
  EXPECT_FALSE(core::parse_variable("airspeed"));
  EXPECT_EQ(core::known_range(510).high, core::kUnknownRange.high);
  core::declare(core::parse_vars_file(kAirspeed, "asi.vars"));

  EXPECT_EQ(core::parse_variable("airspeed"), 510u);
  EXPECT_EQ(core::known_variable_named("airspeed_bug")->token, 511u);
  EXPECT_EQ(core::known_variable(81)->name, std::string("heading"));  // the catalogue's still
  // declared() tells the two sources apart: true for a token from a variables file, false for the
  // catalogue's 81, though known_variable() finds both.
  EXPECT_TRUE(core::declared(510));
  EXPECT_FALSE(core::declared(81));
  EXPECT_EQ(core::known_range(511).low, 40);
  EXPECT_EQ(core::known_range(511).high, 300);

  // Loading the cruise state after the declaration gives 510 its file's default, 120, along with
  // the catalogue's own cruise values.
  core::VariableStore store;
  store.load_cruise();
  EXPECT_EQ(store.get(510), 120);
  EXPECT_EQ(store.get(81), core::find_variable(81)->cruise);
  std::ostringstream warnings;
  core::apply_assignment("airspeed=250", store, warnings);
  // An assignment may give the token's number in place of the name; for a declared token that
  // brings no warning either.
  core::apply_assignment("511=99", store, warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(store.get(510), 250);

  EXPECT_EQ(core::format_event({0.5, "asi", 70001, 1}),
            "t=0.500 asi 70001 airspeed bug up, value 1");
  // 70002 is one past the declared event, so it still prints as unknown.
  EXPECT_EQ(core::format_event({0, "asi", 70002, 1}), "t=0.000 asi 70002 unknown event, value 1");
}

TEST_F(Declared, AScenarioReadsItsTargetBeforeTheLinesThatSetVariables) {
  // The target is on the second line on purpose: the first line already uses a name that only the
  // target's variables file supplies.
  const char* text =
      "set airspeed 90\n"
      "gauge asi.gau\n"
      "at 1 ramp airspeed 90 200 until 2\n";
  // Without a callback nothing declares airspeed, so the same text is refused. This must run
  // before the parse below, whose callback leaves the name declared.
  EXPECT_THROW(core::parse_scenario(text, "t.scenario"), core::InputError);
  std::string target;
  // The callback runs once the target is known and before names are looked up, which is the moment
  // to load the variables that belong to that gauge.
  const core::Scenario sc = core::parse_scenario(text, "t.scenario", [&](const core::Scenario& s) {
    target = s.target;
    core::declare(core::parse_vars_file(kAirspeed, "asi.vars"));
  });
  EXPECT_EQ(target, "asi.gau");
  ASSERT_EQ(sc.steps.size(), 2u);
  EXPECT_EQ(sc.steps[0].token, 510u);
  EXPECT_EQ(sc.steps[0].line, 1);
  EXPECT_EQ(sc.steps[1].token, 510u);
}

}  // namespace
