// Scenario files: their steps, their errors by line, and the motion of ramps and drags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/core/scenario.h"
#include "host/core/variables.h"

namespace {

using Kind = core::ScenarioStep::Kind;

TEST(Scenario, ReadsTheTargetAndEveryKindOfStep) {
  core::Scenario s = core::parse_scenario(R"(# a take-off
panel ../panel.cfg Window01
rate 9
state cruise.state
set gear_extension 16384
at 0 ramp throttle1_position 0 16384 until 4   # forward
at 1.5 click ZB_Quen_APv2 50 51
at 2 hold ZB_Quen_RMI 126 115 for 1.5
at 2 drag 80 330 80 200 90 100 for 1
end 10
)",
                                          "t.scenario");
  EXPECT_TRUE(s.panel);
  EXPECT_EQ(s.target, "../panel.cfg");
  EXPECT_EQ(s.window, "Window01");
  EXPECT_EQ(s.rate, 9);
  EXPECT_EQ(s.states, std::vector<std::string>{"cruise.state"});
  EXPECT_EQ(s.end, 10);
  ASSERT_EQ(s.steps.size(), 5u);
  EXPECT_EQ(s.steps[0].kind, Kind::Set);
  // A step holds the variable's number, not its name: gear_extension is 333 and
  // throttle1_position, below, 128. Renumbering either variable breaks these checks.
  EXPECT_EQ(s.steps[0].token, 333u);
  EXPECT_EQ(s.steps[0].time, 0);
  EXPECT_EQ((std::tuple(s.steps[1].kind, s.steps[1].token, s.steps[1].from, s.steps[1].to,
                        s.steps[1].until)),
            std::tuple(Kind::Ramp, 128u, 0.0, 16384.0, 4.0));
  EXPECT_EQ(s.steps[2].module, "ZB_Quen_APv2");
  EXPECT_EQ(s.steps[2].path, (std::vector<std::pair<int, int>>{{50, 51}}));
  // The text gives a hold its duration, but the step keeps the time at which it ends: 2 + 1.5 =
  // 3.5. A ramp's "until 4" is already such a time and is kept as it stands.
  EXPECT_EQ((std::tuple(s.steps[3].kind, s.steps[3].time, s.steps[3].until)),
            std::tuple(Kind::Hold, 2.0, 3.5));
  // The drag's first word after the action is a number, so no module is named and the field stays
  // empty. All six numbers then belong to the path, as three points.
  EXPECT_EQ(s.steps[4].module, "");
  EXPECT_EQ(s.steps[4].path.size(), 3u);
  EXPECT_EQ(s.steps[4].line, 9);
}

// The ends of each range are inside it.
TEST(Scenario, TheLimitsOfTimesRatesAndDurationsAreAllowed) {
  // The hold runs from 0 to 3600 and the click falls at 3600, the same moment as the end. So an
  // end equal to the last action's finish is accepted; only an earlier one is an error.
  const core::Scenario sc = core::parse_scenario(
      "gauge a.gau\nrate 100\nat 0 hold 1 1 for 3600\nat 3600 click 1 1\nend 3600\n", "t");
  EXPECT_EQ(sc.rate, 100);
  ASSERT_EQ(sc.steps.size(), 2u);
  EXPECT_EQ(sc.steps[0].until, 3600);
  EXPECT_EQ(sc.steps[1].time, 3600);
  EXPECT_EQ(sc.end, 3600);
  EXPECT_EQ(core::parse_scenario("gauge a.gau\nrate 1\n", "t").rate, 1);
}

TEST(Scenario, TheEndDefaultsToASecondAfterTheLastAction) {
  auto s = core::parse_scenario("gauge a.gau\nat 2 hold 1 1 for 3\n", "t");
  // The default counts from when the last action finishes, not from when it starts: 2 + 3 + 1 = 6.
  EXPECT_EQ(s.end, 6);
  EXPECT_FALSE(s.panel);
}

// Errors tied to one line begin with "t:LINE:". Those that show only once the whole text is known,
// a missing target or an end that comes too early, begin with "t:" alone. The end is measured
// against an action's finish: a hold at 2 for 1 lasts until 3, so "end 2.5" is refused although it
// follows the hold's start.
TEST(Scenario, BadInputIsAnErrorWithItsLine) {
  // clang-format off
  const struct { const char* text; const char* message; } cases[] = {
      {"gauge a.gau\nfly away\n", "t:2: unknown command \"fly\""},
      {"gauge a.gau\nat 1 jump 3 4\n", "t:2: unknown action \"jump\""},
      {"gauge a.gau\nat 1 set nosuch 3\n", "t:2: unknown variable \"nosuch\""},
      {"gauge a.gau\nat 2 set pitch 1\nat 1 set pitch 2\n", "t:3: time 1 is before the line above"},
      {"gauge a.gau\nat 1 set pitch 1.2.3\n", "t:2: malformed value \"1.2.3\""},
      {"gauge a.gau\nat soon set pitch 1\n", "t:2: malformed time \"soon\""},
      {"gauge a.gau\nat 1 click 10\n", "t:2: expected coordinate"},
      {"gauge a.gau\nat 1 click 10 2.5\n", "t:2: malformed coordinate \"2.5\""},
      {"gauge a.gau\nat 1 drag 10 20 for 1\n", "t:2: a drag needs a path of two points or more"},
      {"gauge a.gau\nat 1 hold 10 20\n", "t:2: expected for"},
      {"gauge a.gau\nat 3 ramp pitch 0 1 until 2\n", "t:2: a ramp must end after it starts"},
      {"gauge a.gau\nat 1 click 1 2 3\n", "t:2: unexpected \"3\""},
      {"gauge a.gau\nrate 0\n", "t:2: rate must be 1 to 100"},
      {"at 1 set pitch 1\n", "t: no \"panel FILE\" or \"gauge FILE\" line"},
      {"gauge a.gau\ngauge b.gau\n", "t:2: the scenario already has its target"},
      {"gauge a.gau\nat 5 click 1 1\nend 3\n", "t: the end comes before the last action"},
      {"gauge a.gau\nat 2 hold 1 1 for 1\nend 2.5\n", "t: the end comes before the last action"},
      {"gauge a.gau\nat 1 hold 1 1 for -0.5\n", "t:2: duration must be 0 to 3600 seconds"},
      {"gauge a.gau\nat 3600.5 click 1 1\n", "t:2: time must be 0 to 3600 seconds"},
      {"gauge a.gau\nrate 100.5\n", "t:2: rate must be 1 to 100"},
      // A gauge line names a module, a panel line a panel file.
      {"\ngauge panel.cfg\n", "t:2: a gauge line names a module (.gau), not \"panel.cfg\""},
      {"gauge /x/ZB_Quen_Throt\n", "t:1: a gauge line names a module (.gau)"},
      {"panel ZB_Quen_Throt.GAU\n", "t:1: a panel line names a panel file, not the module \"ZB_Quen_Throt.GAU\""},
      // Values may be nan or infinite; times, rates, durations and a ramp's ends may not.
      {"gauge a.gau\nat inf set pitch 1\n", "t:2: time must be finite, not \"inf\""},
      {"gauge a.gau\nrate nan\n", "t:2: rate must be finite"},
      {"gauge a.gau\nat 1 hold 1 1 for inf\n", "t:2: duration must be finite"},
      {"gauge a.gau\nat 1 ramp pitch 0 nan until 2\n", "t:2: ramp value must be finite, not \"nan\""},
      {"gauge a.gau\nat 1 ramp pitch -inf 0 until 2\n", "t:2: ramp value must be finite"},
      {"gauge a.gau\nat 1 ramp pitch 0 1 until inf\n", "t:2: time must be finite"},
      {"gauge a.gau\nset pitch=\n", "t:2: expected value"},
      {"gauge a.gau\nset =3\n", "t:2: unknown variable \"\""},
      {"gauge a.gau\nset pitch=one\n", "t:2: malformed value \"one\""},
      {"gauge a.gau\nset pitch=1 2\n", "t:2: unexpected \"2\""},
      {"panel \"My Plane/panel.cfg\n", "t:1: a quoted word without its closing quote"},
  };
  // clang-format on
  for (auto c : cases) {
    // Text that parses without an error reaches ADD_FAILURE. An exception of another type is not
    // caught here and fails the test as well, so bad input has to surface as InputError.
    try {
      core::parse_scenario(c.text, "t");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const core::InputError& e) {
      // The expected text only has to occur somewhere in the message, which lets some cases leave
      // out its tail, such as the offending word.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Scenario, SetTakesNameValueAsWellAsNameEqualsValueAndNanOrInfinities) {
  // clang-format off
  const struct { const char* line; double value; } cases[] = {
      {"set pitch 5", 5},       {"set pitch=5", 5},           {"set pitch =5", 5},
      {"set pitch= 5", 5},      {"set pitch = 5", 5},         {"at 1 set pitch=-2.5", -2.5},
      {"at 1 set 78=7", 7},    {"set pitch inf", INFINITY},  {"at 2 set pitch=-inf", -INFINITY},
      {"set pitch nan", NAN},   {"at 1 set pitch=NaN", NAN},
  };
  // clang-format on
  for (auto c : cases) {
    // The gauge line is there because a scenario without a target is an error of its own. Each
    // case then adds a single "set" line, plain or timed.
    auto s = core::parse_scenario(std::string("gauge a.gau\n") + c.line + "\n", "t");
    ASSERT_EQ(s.steps.size(), 1u) << c.line;
    EXPECT_EQ(s.steps[0].kind, Kind::Set) << c.line;
    // Pitch is variable 78, so the case that sets "78" directly must give the same token as those
    // that use the name.
    EXPECT_EQ(s.steps[0].token, 78u) << c.line;
    // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right result.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(s.steps[0].to)) << c.line;
    else
      EXPECT_EQ(s.steps[0].to, c.value) << c.line;
  }
}

TEST(Scenario, TheTargetMayBeAbsoluteAndKeepsItsLine) {
  // clang-format off
  const struct { const char* line; const char* scenario; const char* file; } cases[] = {
      {"panel ../panel.cfg", "dist/scenarios/t.scenario", "dist/scenarios/../panel.cfg"},
      {"panel /srv/panels/panel.cfg", "dist/scenarios/t.scenario", "/srv/panels/panel.cfg"},
      {"panel C:\\Sim\\Aircraft\\panel\\panel.cfg", "dist\\t.scenario", "C:\\Sim\\Aircraft\\panel\\panel.cfg"},
      {"gauge C:/gauges/ZB_Quen_Throt.gau", "t.scenario", "C:/gauges/ZB_Quen_Throt.gau"},
      {"gauge ZB_Quen_Throt.gau", "t.scenario", "ZB_Quen_Throt.gau"},
      // Folders are named as Windows names them, with spaces (and a "#") in quotes.
      {"panel \"../Aircraft/My Plane #2/panel.cfg\" # its main window", "s/t.scenario", "s/../Aircraft/My Plane #2/panel.cfg"},
      {"gauge \"C:\\Program Files\\Sim\\Gauges\\ZB_Quen_Throt.gau\"", "t.scenario", "C:\\Program Files\\Sim\\Gauges\\ZB_Quen_Throt.gau"},
  };
  // clang-format on
  for (auto c : cases) {
    auto s = core::parse_scenario(std::string("# a comment\n\n") + c.line + "\n", c.scenario);
    EXPECT_EQ(s.target_line, 3) << c.line;
    // A relative target is taken from the scenario's own folder, and ".." is kept rather than
    // folded away. An absolute target ignores that folder. A scenario without a folder adds
    // nothing, not even "./". Inside quotes a "#" belongs to the path; after the closing quote it
    // starts a comment.
    EXPECT_EQ(core::scenario_file(c.scenario, s.target), c.file) << c.line;
  }
}

// README's example, as printed there.
constexpr char kReadmeExample[] = R"(# a take-off
panel ../panel.cfg                               # or: gauge FILE.gau
rate 18                                          # frames per second (default 18, the panel rate)
set flaps_position 8192                          # before the first frame; also NAME=VALUE
at 1.5 set gear_extension=0                      # a value at a time (nan and inf are values too)
at 2 ramp throttle1_position 0 10000 until 6     # a ramp between two times
at 3 click ZB_Quen_APv2 54 53                    # a click at the gauge's own pixels
at 4 hold ZB_Quen_RMI 126 117 for 2              # the button held
at 5 drag ZB_Quen_Throt 80 330 80 97 for 1.5     # a drag along a path of two or more points
end 12                                           # the last frame's time
)";

TEST(Scenario, ReadmesExampleIsAValidScenario) {
  auto s = core::parse_scenario(kReadmeExample, "README.md");
  EXPECT_EQ(s.target, "../panel.cfg");
  // One plain set and five timed actions. Step 1 is the timed "set gear_extension=0", so the
  // NAME=VALUE form is covered together with "at".
  EXPECT_EQ(s.steps.size(), 6u);
  EXPECT_EQ(s.end, 12);
  EXPECT_EQ(s.steps[1].kind, Kind::Set);
  EXPECT_EQ(s.steps[5].path.size(), 2u);
}

// A scenario written out reads back as itself: each command and action writes what it reads.
TEST(Scenario, AWrittenScenarioIsTheTextThatReadsBackAsIt) {
  // clang-format off
  const char* texts[] = {
      "panel ../panel.cfg Window01\nrate 9\nstate cruise.state\nstate night.state\n"
      "set flaps_position 4096\nset 4242 nan\n"
      "at 0 ramp throttle1_position 0 16384 until 4.5\nat 0.055555 set pitch -inf\n"
      "at 1.5 click ZB_Quen_APv2 50 51\nat 2 hold ZB_Quen_RMI 126 115 for 1.25\n"
      "at 2 drag ZB_Quen_Throt 80 330 80 200 90 100 for 0.166667\nend 10.5\n",
      "gauge a.gau\nrate 18\nset pitch 0.10000000000000001\nat 1 click 3 4\n"
      "at 1 drag -3 4 5 -6 for 0\nend 2\n",
      "panel \"../My Plane/panel.cfg\" \"Throttle Quadrant\"\nrate 18\nstate \"cruise #2.state\"\n"
      "end 1\n",
  };
  // clang-format on
  for (const char* text : texts) {
    // The texts must be spelled exactly as the writer spells them: rate and end are present even
    // where they equal the defaults, quotes stand only around words with a space or "#", and a
    // value has enough digits to restore the same double, hence 0.10000000000000001. Comparing
    // text rather than steps also lets the nan value match.
    const core::Scenario sc = core::parse_scenario(text, "t");
    EXPECT_EQ(core::scenario_text(sc), text);
  }
}

// A "set" line is a value before the first frame, even below a timed line: it comes before the
// timed steps, which play in time order.
TEST(Scenario, SetLinesComeBeforeTheTimedStepsWhereverTheyStand) {
  const core::Scenario sc = core::parse_scenario(
      "gauge a.gau\nset pitch 1\nat 2 set pitch 2\nset bank 3\nat 3 click 1 1\n", "t");
  ASSERT_EQ(sc.steps.size(), 4u);
  EXPECT_EQ((std::tuple(sc.steps[0].line, sc.steps[0].timed, sc.steps[0].time)),
            std::tuple(2, false, 0.0));
  EXPECT_EQ((std::tuple(sc.steps[1].line, sc.steps[1].timed, sc.steps[1].time)),
            std::tuple(4, false, 0.0));
  EXPECT_EQ((std::tuple(sc.steps[2].line, sc.steps[2].time)), std::tuple(3, 2.0));
  EXPECT_EQ(sc.steps[3].line, 5);
  // The writer follows the order of the steps, so "set bank 3" moves above the timed lines. It
  // also spells out the defaults: rate 18, and end 4, one second after the click at 3.
  EXPECT_EQ(core::scenario_text(sc),
            "gauge a.gau\nrate 18\nset pitch 1\nset bank 3\nat 2 set pitch 2\n"
            "at 3 click 1 1\nend 4\n");
}

TEST(Scenario, RampsAndDragsMoveAtConstantSpeed) {
  core::ScenarioStep ramp{.kind = Kind::Ramp, .time = 2, .until = 4, .from = 100, .to = 300};
  // Outside its time span a ramp holds its nearer end value. Inside it is linear: at 3.5, three
  // quarters of the way from 2 to 4, it gives 100 + 0.75 * 200 = 250.
  for (auto [t, v] : {std::pair{0.0, 100.0},
                      {2.0, 100.0},
                      {3.0, 200.0},
                      {3.5, 250.0},
                      {4.0, 300.0},
                      {9.0, 300.0}})
    EXPECT_EQ(core::ramp_value(ramp, t), v) << t;
  core::ScenarioStep drag{
      .kind = Kind::Drag, .time = 1, .until = 3, .path = {{0, 0}, {100, 0}, {100, 50}}};
  // Each leg of the path takes an equal share of the time, whatever its length. With two legs in
  // two seconds, the 100 pixel leg runs from 1 to 2 and the 50 pixel leg from 2 to 3, so the speed
  // is constant only within a leg. At 1.5 the first leg is half done, which gives x = 50.
  const struct {
    double t;
    int x, y;
  } points[] = {{0, 0, 0},      {1, 0, 0},    {1.5, 50, 0}, {2, 100, 0},
                {2.5, 100, 25}, {3, 100, 50}, {7, 100, 50}};
  for (auto p : points) EXPECT_EQ(core::drag_point(drag, p.t), std::pair(p.x, p.y)) << p.t;
  // A point between pixels goes to the nearest, either way.
  core::ScenarioStep short_drag{
      .kind = Kind::Drag, .time = 0, .until = 4, .path = {{10, 10}, {13, 6}}};
  // The exact points are (10.75, 9), (11.5, 8) and (12.25, 7). The half at 11.5 goes up to 12.
  const struct {
    double t;
    int x, y;
  } rounded[] = {{1, 11, 9}, {2, 12, 8}, {3, 12, 7}};
  for (auto p : rounded) EXPECT_EQ(core::drag_point(short_drag, p.t), std::pair(p.x, p.y)) << p.t;
}

}  // namespace

namespace {

// A file far larger than any scenario (an hour with an action in every frame is a few MB) is
// refused before it is read, with its size, in one line.
TEST(Scenario, AFileTooLargeToHoldIsRefusedWithItsSize) {
  const std::string path = ::testing::TempDir() + "huge.scenario";
  {
    // The inner block closes the stream, so the whole file is written out before load_scenario
    // looks at its size.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "gauge x.gau\n";
    const std::string line = "at 1 set throttle1_position 1\n";
    // Every line written is valid and repeats the same time, which is allowed, so size is the only
    // ground for refusal. The loop goes one MiB past the limit, which is why the message says 17
    // MB against 16.
    for (size_t n = 0; n * line.size() < core::kMaxScenarioBytes + (1 << 20); ++n) out << line;
  }
  try {
    core::load_scenario(path);
    ADD_FAILURE() << "no error";
  } catch (const core::InputError& e) {
    std::string message = e.what();
    // Here the whole message is compared. It names the file without a line number, as the refusal
    // concerns the file and not one of its lines.
    EXPECT_EQ(message, path + ": 17 MB, more than a scenario may hold (16 MB)");
  }
  // Neither ADD_FAILURE nor EXPECT_EQ leaves the test, so the large file is removed after a failed
  // check too.
  std::remove(path.c_str());
}

}  // namespace
