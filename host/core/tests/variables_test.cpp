// The variable store, its catalogue, state files and the response model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/events.h"
#include "host/core/variables.h"

namespace {

TEST(Catalogue, NamesAndTokensAreUniqueAndResolve) {
  for (const auto& a : core::catalogue()) {
    EXPECT_EQ(core::parse_variable(a.name), a.token);
    EXPECT_EQ(core::parse_variable(std::to_string(a.token)), a.token);
    // The address is compared, so the lookup must hand back the catalogue's own entry and not an
    // equal copy.
    EXPECT_EQ(core::find_variable(a.token), &a);
    for (const auto& b : core::catalogue())
      if (&a != &b) { EXPECT_TRUE(a.token != b.token && std::string(a.name) != b.name); }
  }
  EXPECT_EQ(core::parse_variable("556"), 556u);  // any token, catalogued or not
  // Nothing is trimmed or cut off here: "12x" fails for its tail, "-3" for its sign and " 128" for
  // its leading space, which apply() trims before it asks.
  for (const char* bad : {"", "nosuch", "12x", "-3", " 128"})
    EXPECT_FALSE(core::parse_variable(bad)) << bad;
}

TEST(Store, TokenZeroAndUnsetTokensReadZero) {
  core::VariableStore s;
  s.set(0, 5);
  EXPECT_EQ(s.get(0), 0);
  // get() answers 0 for token zero without looking, so only the map shows whether the 5 was
  // dropped.
  EXPECT_EQ(s.values().count(0), 0u);  // no variable to list, record or show
  EXPECT_EQ(s.get(999), 0);
  s.load_cruise();
  EXPECT_EQ(s.get(0), 0);
  EXPECT_GT(s.get(128), 0);
}

// "1e999" overflows and is refused, while a written "inf" is a value; "0x10" is refused although
// strtod reads it as 16.
TEST(Numbers, OnlyWholeDecimalNumbers) {
  // clang-format off
  const struct { const char* text; bool ok; double value; } cases[] = {
      {"8.3", true, 8.3}, {" -12 ", true, -12}, {"1e3", true, 1000}, {"inf", true, INFINITY},
      {"", false, 0}, {"1e", false, 0}, {"0x10", false, 0}, {"3 4", false, 0}, {"fast", false, 0},
      {"1e999", false, 0}};
  for (auto c : cases) {
    auto v = core::parse_number(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  // NaN is unequal even to itself, so it can't stand in the table with the others.
  EXPECT_TRUE(std::isnan(*core::parse_number("nan")));
}

// CTest runs every test in a process of its own, side by side: each gets a folder of its own.
std::string write_file(const std::string& text) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  auto folder = std::filesystem::path(testing::TempDir()) / (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::create_directories(folder);
  // The fixed file name lets the tests expect messages such as "state.txt:2:" whatever the folder
  // is; a second call in the same test overwrites the first file.
  std::string path = (folder / "state.txt").string();
  std::ofstream(path) << text;
  return path;
}

TEST(StateFile, AppliesLinesAndSkipsComments) {
  core::VariableStore s;
  // The first value ends where its comment starts, and the second line has a token number for a
  // name, a leading space and a carriage return that must be trimmed.
  core::load_state_file(write_file("# a cruise\n\nthrottle1_position = 100   # idle-ish\n 163=2.5\r\n"), s);
  EXPECT_EQ(s.get(128), 100);
  EXPECT_EQ(s.get(163), 2.5);
}

TEST(StateFile, ErrorsNameTheLine) {
  const struct { const char* text; const char* message; } cases[] = {
      {"throttle1_position = 1\nnosuch = 2\n", "state.txt:2: unknown variable \"nosuch\""},
      {"\n\nthrottle1_position = 1.2.3\n", "state.txt:3: malformed number \"1.2.3\""},
      {"throttle1_position 5\n", "state.txt:1: expected \"name = value\""},
      {"throttle1_position =\n", "state.txt:1: malformed number \"\""},
  };
  // clang-format on
  for (auto c : cases) {
    core::VariableStore s;
    try {
      core::load_state_file(write_file(c.text), s);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      // Only part of the message is compared, as the folder comes before it and a malformed number
      // is followed by the variable's name.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  core::VariableStore s;
  EXPECT_THROW(core::load_state_file(testing::TempDir() + "no/such/file", s), std::runtime_error);
}

// A token number outside the catalogue is still set (a gauge may read more than the catalogue
// holds), with a warning naming the token, and the file and line it came from.
TEST(Assignments, UncataloguedTokensAreSetWithAWarning) {
  const std::string unread =
      " is not a variable these gauges read (a variables file can declare it)\n";
  const struct {
    const char* text;
    std::string warning;
    uint32_t token;
  } cases[] = {
      {"999=1", "warning: token 999" + unread, 999},
      {"128=1", "", 128},
      {"throttle2_position=1", "", 163},
      {"0=1", "warning: token 0 is not a variable these gauges read\n", 0},
  };
  for (auto c : cases) {
    core::VariableStore s;
    std::ostringstream warnings;
    core::apply_assignment(c.text, s, warnings);
    EXPECT_EQ(warnings.str(), c.warning) << c.text;
    // Token 0 is left out because it reads 0 even after being assigned 1.
    if (c.token) { EXPECT_EQ(s.get(c.token), 1) << c.text; }
  }
  core::VariableStore s;
  std::ostringstream warnings;
  core::load_state_file(write_file("throttle1_position = 2\n\n4242 = 3\n"), s, warnings);
  EXPECT_EQ(s.get(4242), 3);
  std::string text = warnings.str();
  EXPECT_NE(text.find("state.txt:3: warning: token 4242 is not a variable these gauges read"),
            std::string::npos)
      << text;
  // One line break means one warning: the catalogued name and the blank line gave none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  std::ostringstream none;
  // An unknown name has no token to store under, so unlike an unknown number it is an error, and
  // nothing goes to the warnings.
  EXPECT_THROW(core::apply_assignment("nosuch=1", s, none), core::InputError);
  EXPECT_EQ(none.str(), "");
}

TEST(Assignments, MessagesQuoteAtMostAboutEightyCharacters) {
  core::VariableStore s;
  // The three texts reach three different errors: an unknown name, a malformed number and a
  // missing equals sign.
  for (std::string text :
       {std::string(500, 'n') + "=1", "throttle1_position=" + std::string(500, '7') + "x",
        std::string(500, 'y')}) {
    try {
      core::apply_assignment(text, s);
      ADD_FAILURE() << "no error";
    } catch (const core::InputError& e) {
      EXPECT_LT(std::string(e.what()).size(), 140u) << e.what();
      EXPECT_NE(std::string(e.what()).find("...\""), std::string::npos) << e.what();
    }
  }
}

TEST(ResponseModel, ThrottleEventsSetTheirEngineClamped) {
  const struct {
    uint32_t event;
    int32_t value;
    uint32_t token;
    double expected;
  } cases[] = {{65820, 10000, 128, 10000},
               {65821, -13500, 163, 0},
               {65822, 20000, 198, 16384},
               {65823, 16384, 233, 16384}};
  for (auto c : cases) {
    core::VariableStore s;
    // The event carries its value as unsigned: -13500 travels as 4294953796 and must be taken as
    // signed again to be clamped to 0 and not to 16384.
    EXPECT_TRUE(core::respond({0, "t", c.event, uint32_t(c.value)}, s));
    EXPECT_EQ(s.get(c.token), c.expected);
    // One entry in the store shows that the other engines' throttles were left alone.
    EXPECT_EQ(s.values().size(), 1u);
  }
  core::VariableStore s;
  EXPECT_FALSE(core::respond({0, "t", 12345, 1}, s));
  EXPECT_TRUE(s.values().empty());
}

TEST(ResponseModel, TogglesAndSteps) {
  // (event, token, value before, value after)
  const struct {
    uint32_t event;
    uint32_t token;
    double before, after;
  } cases[] = {
      {66494, 895, 0, 1},    {66497, 898, 1, 0},  {66496, 897, 7, 0},  // valves
      {65580, 103, 0, 1},    {65798, 106, 1, 0},  {66375, 848, 0, 1},  // autopilot master and modes
      {65724, 112, 0, 1},    {65729, 105, 0, 1},  {65810, 113, 0, 1},     {65799, 108, 0, 1},
      {65891, 115, 0, 1},    {65915, 117, 0, 1},  {65879, 107, 120, 121}, {65879, 107, 359, 0},
      {65880, 107, 0, 359},  // knob, wrapping
      {65880, 107, 10.4, 9}, {65879, 107, 720, 1}};
  for (auto c : cases) {
    core::VariableStore s;
    s.set(c.token, c.before);
    EXPECT_TRUE(core::respond({0, "t", c.event, 0}, s));
    EXPECT_EQ(s.get(c.token), c.after) << c.event << " from " << c.before;
  }
}

}  // namespace
