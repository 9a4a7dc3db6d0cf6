// Panel files and putting a panel's gauges together.
#include <gtest/gtest.h>

#include "host/core/compose.h"
#include "host/core/panel_config.h"
#include "host/core/variables.h"

namespace {

constexpr char kPanel[] = R"(// a panel written by hand
[Window Titles]
Window00=Main panel
Window01=Throttle

[VIEWS]
VIEW_FORWARD_WINDOWS=MAIN_PANEL

[Window00]
FILE=panel.bmp
size_mm=1024, 768
gauge00=ZB_Quen_VSI!ZB_Quen_VSI, 10, 20, 147, 147   ; the VSI
GAUGE01 = ZB_Quen_Att , 200,20,200
unknown_key=whatever

[window01]
gauge00=ZB_Quen_Throt!ZB_Quen_Throt,0,0
)";

TEST(PanelConfig, ReadsWindowsAndGaugeLinesAndIgnoresTheRest) {
  core::PanelConfig c = core::parse_panel_config(kPanel, "panel.cfg");
  ASSERT_EQ(c.windows.size(), 2u);
  const core::PanelWindow& w = c.windows[0];
  EXPECT_EQ(w.section, "Window00");
  EXPECT_EQ(w.title, "Main panel");
  EXPECT_EQ(w.width, 1024);
  EXPECT_EQ(w.height, 768);
  EXPECT_EQ(w.background, "panel.bmp");
  ASSERT_EQ(w.gauges.size(), 2u);
  EXPECT_EQ(w.gauges[0].module, "ZB_Quen_VSI");
  EXPECT_EQ(w.gauges[0].gauge, "ZB_Quen_VSI");
  // Lines are counted from 1 over the whole text, blank and comment lines included, not from the
  // start of the section.
  EXPECT_EQ(w.gauges[0].line, 12);
  EXPECT_EQ((std::tuple(w.gauges[0].x, w.gauges[0].y, *w.gauges[0].width, *w.gauges[0].height)),
            std::tuple(10, 20, 147, 147));
  EXPECT_EQ(w.gauges[1].module, "ZB_Quen_Att");
  // Without a "!" the whole name is the module and the gauge name stays empty.
  EXPECT_EQ(w.gauges[1].gauge, "");
  // Width is an optional, and an empty one is not equal to 200, so this also checks that the value
  // was given. The line ends after its third number, which leaves the height empty.
  EXPECT_EQ(w.gauges[1].width, 200);
  EXPECT_FALSE(w.gauges[1].height);
  // The title is keyed Window01 and the section is written [window01], so the two are joined
  // regardless of case.
  EXPECT_EQ(c.windows[1].title, "Throttle");
  EXPECT_FALSE(c.windows[1].gauges[0].width);
}

// Every problem of a file, as the panel command prints them: errors and warnings by line.
std::vector<std::string> problems(const core::PanelConfig& c) {
  // File-level problems come first, then those of the windows in the order of c.windows. The
  // result is therefore not in line order over a whole file with several windows; a test that
  // needs a fixed order has to sort it.
  std::vector<std::string> out;
  for (const auto& p : c.problems) out.push_back(core::format_problem(c.name, p));
  for (const auto& w : c.windows)
    for (const auto& p : w.problems) out.push_back(core::format_problem(c.name, p));
  return out;
}

// Each row holds one mistake and must give exactly one problem. The limits are inclusive: 16384
// and -16384 pass as coordinates while 16385 fails. A number too long for 64 bits, such as twenty
// nines, is reported as out of range like 16385, and so is -2147483648, whose negation does not
// fit a 32-bit int.
TEST(PanelConfig, EveryBadLineIsReportedWithItsNumberAndTheGoodLinesKept) {
  // clang-format off
  const struct {
    const char* text;
    // Matched as a substring, so a row may leave out the file prefix or the tail of the message.
    const char* message;
    size_t gauges;  // the good lines kept in the first window
  } cases[] = {
      {"[Window00]\ngauge00=A!B, 1\n", "p.cfg:2: gauge00: expected MODULE!GAUGE, x, y", 0},
      // Spaces where the commas belong.
      {"[Window00]\ngauge00=A!B 1 2 3 4\n", "gauge00: expected MODULE!GAUGE, x, y[, width[, "
       "height[, parameters]]], not \"A!B 1 2 3 4\"", 0},
      {"[Window00]\n\ngauge00=A!B, 1, two\ngauge01=A, 1, 2\n", "p.cfg:3: gauge00: malformed number \"two\" for y", 1},
      {"[Window00]\ngauge00=!B, 1, 2\n", "p.cfg:2: gauge00: no module named", 0},
      {"[Window00]\ngauge00=A, 1, 2, 0, 5\n", "p.cfg:2: gauge00: width must be 1 to 16384, not \"0\"", 0},
      {"[Window00]\ngauge00=A, 1, 2, 3, 16385\n", "p.cfg:2: gauge00: height must be 1 to 16384", 0},
      {"[Window00]\ngauge00=A, 1, -2147483648, 3, 4\n", "p.cfg:2: gauge00: y must be -16384 to 16384, not \"-2147483648\"", 0},
      {"[Window00]\ngauge00=A, 99999999999999999999, 0\n", "p.cfg:2: gauge00: x must be -16384 to 16384", 0},
      {"[Window00]\ngauge00=A, 16385, 0\ngauge01=A, -16384, 16384\n", "p.cfg:2: gauge00: x must be", 1},
      {"[Window00\ngauge00=A, 1, 2\n", "p.cfg:1: section name without its closing ]", 0},
      {"[Window00]\nsize_mm=wide\n", "p.cfg:2: size_mm: expected WIDTH", 0},
      {"[Window00]\nsize_mm=1024, 768, 5\n", "p.cfg:2: size_mm: expected WIDTH", 0},
      {"[Window00]\nguage06=A, 1, 2\ngauge00=A, 1, 2\n", "p.cfg:2: warning: unknown key \"guage06\" in [Window00], ignored", 1},
      {"[Window00]\ngauge00 A, 1, 2\n", "p.cfg:2: warning: not a KEY=VALUE line", 0},
  };
  // clang-format on
  for (auto c : cases) {
    core::PanelConfig config = core::parse_panel_config(c.text, "p.cfg");
    auto found = problems(config);
    // Exactly one, because a bad line must not set off a second report: a rejected gauge00
    // followed by a good gauge01 does not count as a gap in the numbers. The assertion also guards
    // found[0] below.
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_NE(found[0].find(c.message), std::string::npos) << found[0];
    // The window list may be empty, as when the section header itself is malformed, so windows[0]
    // is read only after that check.
    EXPECT_EQ(config.windows.empty() ? 0 : config.windows[0].gauges.size(), c.gauges) << c.text;
  }
  // All of them, not only the first; keys the simulator knows are not warned about.
  auto all = problems(core::parse_panel_config(
      "[Window00]\nposition=7\nvisible=1\nident=MAIN\nwindow_size_ratio=1.0\nFile_1024=a.bmp\n"
      "gauge00=A, x, 1\ngauge01=A, 1, 2\nguage02=A, 1, 2\ngauge02=A\n",
      "p.cfg"));
  EXPECT_EQ(all,
            (std::vector<std::string>{
                "p.cfg:7: gauge00: malformed number \"x\" for x",
                "p.cfg:9: warning: unknown key \"guage02\" in [Window00], ignored",
                "p.cfg:10: gauge02: expected MODULE!GAUGE, x, y[, width[, height[, parameters]]], "
                "not \"A\""}));
  // Gauge lines outside a window section are someone else's business.
  auto other = core::parse_panel_config("[Other]\ngauge00=whatever\nguage=x\n", "p.cfg");
  EXPECT_TRUE(other.windows.empty());
  // The misspelled key gives no warning either, since unknown keys are reported for window
  // sections and [Other] is not one.
  EXPECT_TRUE(problems(other).empty());
  // A long bad text is cut in the message.
  auto long_line = problems(core::parse_panel_config(
      "[Window00]\ngauge00=A, 1, " + std::string(500, '9') + "x\n", "p.cfg"));
  ASSERT_EQ(long_line.size(), 1u);
  // The bad number alone is 501 characters long, so a message under 140 shows that it was
  // shortened.
  EXPECT_LT(long_line[0].size(), 140u) << long_line[0];
}

// Whatever follows the fifth comma is one string. Blanks at its start are dropped and inner ones
// kept: "a, b ,c" comes back unchanged, not split into three fields. A fifth comma with nothing
// after it gives the same empty string as no comma.
TEST(PanelConfig, AGaugeLineKeepsItsParameterStringCommasIncluded) {
  // clang-format off
  const struct { const char* line; const char* parameters; int height; } cases[] = {
      {"gauge00=Module!Gauge, 10, 10, 150, 150, some text", "some text", 150},
      {"gauge00=Module!Gauge, 10, 10, 150, 151,a, b ,c", "a, b ,c", 151},
      {"gauge00=Module!Gauge, 10, 10, 150, 152,", "", 152},
      {"gauge00=Module!Gauge, 10, 10, 150, 153", "", 153},
  };
  // clang-format on
  for (auto c : cases) {
    auto config = core::parse_panel_config(std::string("[Window00]\n") + c.line + "\n", "p.cfg");
    ASSERT_EQ(config.windows[0].gauges.size(), 1u) << c.line;
    const auto& g = config.windows[0].gauges[0];
    EXPECT_EQ(g.parameters, c.parameters) << c.line;
    EXPECT_EQ(g.height, c.height) << c.line;
    // The trailing comma of the third row is accepted without a warning.
    EXPECT_TRUE(config.windows[0].problems.empty()) << c.line;
  }
}

// file_1024 beats file whichever comes first, and file_1280 is not used as a background at all.
TEST(PanelConfig, TheResolutionSpecificBackgroundWinsOverThePlainOne) {
  // clang-format off
  const struct { const char* lines; const char* background; int line; } cases[] = {
      {"file=plain.bmp\nfile_1024=wide.bmp\n", "wide.bmp", 3},
      {"FILE_1024=wide.bmp\nfile=plain.bmp\n", "wide.bmp", 2},
      {"file=plain.bmp\n", "plain.bmp", 2},
      {"file_1024=wide.bmp\n", "wide.bmp", 2},
      {"file_1280=big.bmp\n", "", 0},
  };
  // clang-format on
  for (auto c : cases) {
    auto w = core::parse_panel_config(std::string("[Window00]\n") + c.lines, "p.cfg").windows[0];
    EXPECT_EQ(w.background, c.background) << c.lines;
    // The line is that of the key that won, so a message about the picture can point at it: 3 when
    // file_1024 follows file, 2 when it comes before. It is 0 when there is no background.
    EXPECT_EQ(w.background_line, c.line) << c.lines;
  }
}

// An empty name selects the default window, here Window00. The section found keeps the spelling of
// the file, so "throttle" and "WINDOW01" both lead to "window01".
TEST(PanelConfig, WindowsAreFoundBySectionOrTitleRegardlessOfCase) {
  core::PanelConfig c = core::parse_panel_config(kPanel, "panel.cfg");
  // clang-format off
  const struct { const char* name; const char* section; } cases[] = {
      {"", "Window00"}, {"Window00", "Window00"}, {"WINDOW01", "window01"},
      {"main PANEL", "Window00"}, {"throttle", "window01"},
  };
  // clang-format on
  for (auto k : cases)
    EXPECT_EQ(core::find_window(c, k.name, "panel.cfg").section, k.section) << k.name;
  try {
    core::find_window(c, "overhead", "panel.cfg");
    // Without this line a call that returned normally would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const core::InputError& e) {
    EXPECT_STREQ(e.what(),
                 "panel.cfg: no window \"overhead\"; the file has Window00 (Main panel), window01 "
                 "(Throttle)");
  }
  // A file with no window section has no default to fall back on, so even the empty name is an
  // error.
  EXPECT_THROW(core::find_window(core::parse_panel_config("[Other]\n", "p.cfg"), "", "p.cfg"),
               core::InputError);
}

// Which windows the simulator builds, in which order, and what is warned about on which line.
TEST(PanelConfig, TheWindowsAreThoseOfTheTitlesUpToTheFirstGap) {
  // clang-format off
  const struct {
    const char* text;
    std::vector<std::string> order;  // every window section: built, then the others
    // The first built entries of order are the windows the simulator builds. In the gap case order
    // is Window00, Window02 and built is 1, so Window02 can still be found but is not built.
    size_t built;
    // The complete list in sorted order; an empty list means that the text must give no warning.
    std::vector<std::string> warnings;
  } cases[] = {
      // The main window is Window00 of the titles, wherever its section is.
      {"[Window Titles]\nWindow00=Main\nWindow01=Radios\n[Window01]\n[Window00]\n",
       {"Window00", "Window01"}, 2, {}},
      // A fragment without titles: its sections in file order, none warned about.
      {"[Window01]\n[Window00]\n", {"Window01", "Window00"}, 2, {}},
      // A gap in the titles: what comes after it is not built.
      {"[Window Titles]\nWindow00=Main\nWindow02=GPS\n[Window00]\n[Window02]\n",
       {"Window00", "Window02"}, 1,
       {"p.cfg:3: warning: no Window01 title before it: the simulator builds the windows up to "
        "the first missing number; this window is not built",
        "p.cfg:5: warning: [Window02] is not among the windows built: the simulator does not build "
        "it (--window draws it)"}},
      // A section that no title names; a title without a section; a texture last.
      {"[Window Titles]\nWindow00=Main\nWindow01=Overhead\n[VCockpit01]\n[Window00]\n[Window05]\n",
       {"Window00", "Window05", "VCockpit01"}, 1,
       {"p.cfg:3: warning: Window01 has a title but no section: the simulator builds an empty window",
        "p.cfg:6: warning: [Window05] has no title in [Window Titles]: the simulator does not build "
        "it (--window draws it)"}},
      {"[Window Titles]\nWindow64=Far\n[Window64]\n", {"Window64"}, 0,
       {"p.cfg:2: warning: the simulator builds Window00 to Window63 only; this window is not built",
        "p.cfg:3: warning: [Window64] is not among the windows built: the simulator does not build "
        "it (--window draws it)"}},
      // A second section of a name is not read; nor is a second line of a gauge key.
      {"[Window00]\ngauge00=A, 1, 2\nGauge00=B, 1, 2\n[window00]\ngauge01=C, 1, 2\n", {"Window00"}, 1,
       {"p.cfg:3: warning: Gauge00 again (first on line 2): the simulator reads the first, this "
        "line is ignored",
        "p.cfg:4: warning: a second [window00] (the first is on line 1): the simulator reads only "
        "the first, this one is ignored"}},
      // The gauge lines stop at the first missing number, a bad line counting as there.
      {"[Window00]\ngauge00=A, 1, 2\ngauge01=A, x, 2\ngauge03=A, 1, 2\ngauge04=A, 1\ngauge02=A, 1, 2\ngauge06=A, 1, 2\n",
       {"Window00"}, 1,
       {"p.cfg:3: gauge01: malformed number \"x\" for x",
        "p.cfg:5: gauge04: expected MODULE!GAUGE, x, y[, width[, height[, parameters]]], not "
        "\"A, 1\"",
        "p.cfg:7: warning: gauge05 is missing: the simulator stops reading the gauge lines of a "
        "window at the first missing number and leaves out this line (drawn as not read, not run)"}},
      // Nor is a second [Window Titles]: the window it would name is not built.
      {"[Window Titles]\nWindow00=Main\n[Window00]\n[Window01]\n[window titles]\nWindow01=Late\n",
       {"Window00", "Window01"}, 1,
       {"p.cfg:4: warning: [Window01] has no title in [Window Titles]: the simulator does not build "
        "it (--window draws it)",
        "p.cfg:5: warning: a second [window titles] (the first is on line 1): the simulator reads "
        "only the first, this one is ignored"}},
      // Any other key given twice: the first is read.
      {"[Window00]\nsize_mm=640,480\nfile=a.bmp\nSize_mm=800,600\nFILE=b.bmp\n", {"Window00"}, 1,
       {"p.cfg:4: warning: Size_mm again (first on line 2): the simulator reads the first, this "
        "line is ignored",
        "p.cfg:5: warning: FILE again (first on line 3): the simulator reads the first, this line "
        "is ignored"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    core::PanelConfig config = core::parse_panel_config(c.text, "p.cfg");
    std::vector<std::string> order;
    // config.order holds indices into config.windows, not names, so reordering windows without
    // updating it would point at the wrong sections.
    for (size_t i : config.order) order.push_back(config.windows[i].section);
    EXPECT_EQ(order, c.order) << c.text;
    EXPECT_EQ(config.built, c.built) << c.text;
    auto found = problems(config);
    // The order of problems() depends on the windows, so both sides are compared sorted. The sort
    // is by text: it matches line order while the line numbers have one digit, but "p.cfg:10"
    // would come before "p.cfg:3".
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.warnings) << c.text;
    // The default window is the first of order even when built is 0, as for the file whose one
    // window is Window64.
    EXPECT_EQ(core::find_window(config, "", "p.cfg").section, c.order[0]) << c.text;
  }
  // The gap case keeps the good lines, after the gap too, to be seen and numbered again.
  auto gap = core::parse_panel_config(cases[6].text, "p.cfg");
  std::vector<std::string> keys;
  for (const auto& g : gap.windows[0].gauges) keys.push_back(g.key);
  // The gauges stay in file order, not number order: gauge03 stands before gauge02. The rejected
  // gauge01 and gauge04 are absent.
  EXPECT_EQ(keys, (std::vector<std::string>{"gauge00", "gauge03", "gauge02", "gauge06"}));
  auto twice = core::parse_panel_config(cases[8].text, "p.cfg").windows[0];
  EXPECT_EQ((std::tuple(*twice.width, *twice.height, twice.background)),
            std::tuple(640, 480, "a.bmp"));
  // Only the line after the gap is marked as not read; the bad lines count as numbers there.
  const core::PanelWindow& w = gap.windows[0];
  // Numbers 0, 2 and 3 come from good lines and 1 and 4 from bad ones, so 5 is the first missing
  // number. Were the bad lines not counted, the stop would be at 1 and good gauges would be shown
  // as not read.
  EXPECT_EQ(w.gauge_stop, 5);
  EXPECT_EQ(w.unheld_gauge_numbers, (std::vector<int>{1, 4}));
  std::vector<std::string> unread;
  // not_read() gives an empty string for a gauge numbered below the stop and the reason for one
  // beyond it, here gauge06.
  for (const auto& g : w.gauges) unread.push_back(core::not_read(w.gauge_stop, g));
  EXPECT_EQ(unread,
            (std::vector<std::string>{"", "", "", "not read: gauge numbers stop at gauge05"}));
  // With nothing but gauge00 kept there is no line beyond a gap, and the stop is -1.
  EXPECT_EQ(core::parse_panel_config(cases[5].text, "p.cfg").windows[0].gauge_stop, -1);
}

// The new number is padded with zeros to the digit count of the old key, so GAUGE100 becomes
// GAUGE099 and gauge1 becomes gauge0. It grows when it needs more digits: gauge9 becomes gauge10.
TEST(PanelConfig, AKeyRenumberedKeepsItsLettersAndDigits) {
  // clang-format off
  const struct { const char* key; int number; const char* out; } cases[] = {
      {"gauge07", 6, "gauge06"}, {"Gauge10", 9, "Gauge09"}, {"GAUGE100", 99, "GAUGE099"},
      {"gauge1", 0, "gauge0"}, {"gauge9", 10, "gauge10"},
  };
  // clang-format on
  for (auto c : cases) EXPECT_EQ(core::renumbered_key(c.key, c.number), c.out) << c.key;
}

TEST(PanelConfig, WindowKeysAreReadAndBadOnesReportedByLine) {
  auto c = core::parse_panel_config(
      "[Window00]\nbackground_color=10, 20,30\nvisible=0\nposition=7\nwindow_pos=0.25,0.5\n"
      "window_size=0.5, 0.4\nwindow_size_ratio=1.5\nident=RADIO\n"
      "[Vcockpit01]\npixel_size=512,256\nsize_mm=10\ntexture=$vc\ngauge00=A, 1, 2\n"
      "[Window01]\nbackground_color=1,2\nvisible=yes\nposition=9\nwindow_pos=0.1\n"
      "window_size_ratio=0\n",
      "p.cfg");
  const auto& w = c.windows[0];
  EXPECT_EQ((std::tuple(w.background_color->r, w.background_color->g, w.background_color->b)),
            std::tuple(10, 20, 30));
  EXPECT_EQ(w.visible, false);
  EXPECT_EQ(w.position, 7);
  EXPECT_EQ(w.window_pos, std::pair(0.25, 0.5));
  EXPECT_EQ(w.window_pos_line, 5);
  EXPECT_EQ(w.window_size, std::pair(0.5, 0.4));
  EXPECT_EQ(w.window_size_ratio, 1.5);
  EXPECT_EQ(w.ident, "RADIO");
  const auto& vc = c.windows[1];
  EXPECT_TRUE(vc.vcockpit);
  EXPECT_EQ((std::tuple(*vc.width, *vc.height)), std::tuple(512, 256));  // size_mm is not its size
  EXPECT_EQ(vc.gauges.size(), 1u);
  // In this kind of section size_mm=10 and the texture key pass without an error or warning.
  EXPECT_TRUE(vc.problems.empty());
  std::vector<std::string> bad;
  for (const auto& p : c.windows[2].problems) bad.push_back(core::format_problem("p.cfg", p));
  // A bad value does not end the reading of its section; the keys after it are still checked and
  // reported in file order.
  EXPECT_EQ(bad, (std::vector<std::string>{
                     "p.cfg:15: background_color: expected R, G, B of 0 to 255, not \"1,2\"",
                     "p.cfg:16: visible: expected 0 or 1, not \"yes\"",
                     "p.cfg:17: position must be 0 to 8, not \"9\"",
                     "p.cfg:18: window_pos: expected two numbers X, Y, not \"0.1\"",
                     "p.cfg:19: window_size_ratio: expected a number above 0 to 16, not \"0\""}));
}

// Text that is valid UTF-8 is taken as such, with or without a byte order mark; otherwise its
// bytes are read as Windows-1252, where DC is the capital U with two dots and 80 is the euro sign.
TEST(PanelConfig, TitlesAreReadAsUtf8OrTheWesternCodePageAndFoundEitherWay) {
  // "Überkopf" and the euro sign, written three ways.
  const std::string utf8 =
      "\xC3\x9C"
      "berkopf \xE2\x82\xAC";
  // clang-format off
  const struct { std::string text; } cases[] = {
      {"[Window Titles]\nWindow00=\xC3\x9C" "berkopf \xE2\x82\xAC\n[Window00]\n"},
      {"\xEF\xBB\xBF[Window Titles]\nWindow00=\xC3\x9C" "berkopf \xE2\x82\xAC\n[Window00]\n"},
      {"[Window Titles]\r\nWindow00=\xDC" "berkopf \x80\r\n[Window00]\r\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto config = core::parse_panel_config(c.text, "p.cfg");
    ASSERT_EQ(config.windows.size(), 1u);
    // The title is stored as UTF-8 whatever the file used, and without the carriage return of the
    // third text.
    EXPECT_EQ(config.windows[0].title, utf8);
    EXPECT_TRUE(config.problems.empty());
    // --window in either form finds it.
    EXPECT_EQ(core::find_window(config, utf8, "p.cfg").section, "Window00");
    // The name searched for is decoded like the file, or its bytes could not match the UTF-8
    // title. The literal is broken after \xDC because b and e are hex digits and would be taken
    // into the escape.
    EXPECT_EQ(core::find_window(config,
                                "\xDC"
                                "berkopf \x80",
                                "p.cfg")
                  .section,
              "Window00");
  }
  // Bytes that are not UTF-8 (a lone continuation byte, an overlong form, a cut sequence).
  EXPECT_EQ(core::decode_panel_text("a\x80"
                                    "b"),
            "a\xE2\x82\xAC"
            "b");
  // An overlong form is not accepted as a slash; the bytes are converted one by one, C0 to C3 80
  // and AF to C2 AF.
  EXPECT_EQ(core::decode_panel_text("\xC0\xAF"), "\xC3\x80\xC2\xAF");
  // The first two bytes of a three-byte sequence are also read singly: E2 becomes C3 A2, and 82, a
  // low quotation mark in Windows-1252, becomes E2 80 9A.
  EXPECT_EQ(core::decode_panel_text("\xE2\x82"), "\xC3\xA2\xE2\x80\x9A");
}

TEST(PanelConfig, ALongSectionNameIsCutInMessages) {
  // The 100,000 digits fit no integer type, yet the section must still be taken as a window.
  std::string name = "Window" + std::string(100000, '1');
  auto config = core::parse_panel_config("[" + name + "]\nbogus=1\n", "p.cfg");
  ASSERT_EQ(config.windows.size(), 1u);
  ASSERT_EQ(config.windows[0].problems.size(), 1u);
  EXPECT_LT(config.windows[0].problems[0].text.size(), 200u);
  try {
    core::find_window(config, "other", "p.cfg");
    ADD_FAILURE() << "no error";
  } catch (const core::InputError& e) { EXPECT_LT(std::string(e.what()).size(), 200u); }
}

// The result is the highest number plus one, with at least two digits. Gaps are not filled: 00, 03
// and 07 give gauge08, not gauge01. Keys without a number, such as gaugex, do not count.
TEST(PanelConfig, TheNextFreeGaugeKeyFollowsTheHighestInAnyCase) {
  const struct {
    std::vector<std::string> keys;
    const char* next;
  } cases[] = {
      {{}, "gauge00"},
      {{"gauge00", "Gauge07", "GAUGE03"}, "gauge08"},
      {{"gauge9"}, "gauge10"},
      {{"gaugex", "gauge"}, "gauge00"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::next_gauge_key(c.keys), c.next);
}

// The scale is screen width over main canvas width, 1024 / 512 = 2, so a 100 x 50 window becomes
// 200 x 100. window_size_ratio multiplies that, and 0.5 brings it back to 100 x 50. window_size
// replaces it with fractions of the screen: 0.5 and 0.25 give 512 x 192.
TEST(PanelConfig, AWindowStartsOnTheScreenWhereItsKeysPutIt) {
  // A 1024 x 768 screen; the main canvas is 512 wide, so every window is drawn at twice its size.
  // clang-format off
  const struct { const char* lines; int width, height; core::PanelRect want; } cases[] = {
      {"", 512, 384, {0, 0, 1024, 768}},
      {"position=7\n", 512, 200, {0, 368, 1024, 400}},
      {"position=4\n", 100, 50, {412, 334, 200, 100}},
      {"position=8\nwindow_size_ratio=0.5\n", 100, 50, {924, 718, 100, 50}},
      {"position=2\n", 100, 50, {824, 0, 200, 100}},
      {"window_pos=0.25, 0.5\nposition=8\n", 100, 50, {256, 384, 200, 100}},
      {"window_size=0.5, 0.25\nposition=5\n", 100, 50, {512, 288, 512, 192}},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto config = core::parse_panel_config(std::string("[Window00]\n") + c.lines, "p.cfg");
    // position aligns the scaled window with the screen: 4 centres it at (1024 - 200) / 2 = 412
    // and (768 - 100) / 2 = 334, and 8 puts it bottom right. window_pos gives the corner as
    // fractions of the screen and wins over position: 0.25 and 0.5 make 256 and 384.
    core::PanelRect r = core::screen_place(config.windows[0], c.width, c.height, 512, 1024, 768);
    EXPECT_EQ((std::tuple(r.x, r.y, r.width, r.height)),
              std::tuple(c.want.x, c.want.y, c.want.width, c.want.height))
        << c.lines;
  }
}

// The same gauge gains one field at a time, so the order of the steps matters. With neither size
// set, place() uses the gauge's own 303 x 436.
TEST(PanelConfig, PlacementKeepsProportionsWhenTheHeightIsLeftOut) {
  core::PanelGauge g;
  g.x = 5;
  g.y = 6;
  auto r = core::place(g, 303, 436);
  EXPECT_EQ((std::tuple(r.x, r.y, r.width, r.height)), std::tuple(5, 6, 303, 436));
  g.width = 151;
  r = core::place(g, 303, 436);
  EXPECT_EQ(r.height, 217);  // 151 * 436 / 303 = 217.3
  g.height = 100;
  // A height that is given is used as it is, even where it distorts the picture.
  EXPECT_EQ(core::place(g, 303, 436).height, 100);
  // A derived height stays within the sizes a line may give, whatever the gauge's own shape.
  g.width = 16384;
  // The height of 100 set above has to go, or it would be used in place of a derived one.
  g.height.reset();
  // 16384 * 30000 / 1 is about 491 million, which is held down to kMaxSize.
  EXPECT_EQ(core::place(g, 1, 30000).height, core::kMaxSize);
  // 16384 * 1 / 30000 is about 0.55; the height must not become 0, so 1 is the lower limit.
  EXPECT_EQ(core::place(g, 30000, 1).height, 1);
}

TEST(Compose, LaysScaledImagesOverTheTargetAndCutsAtItsEdges) {
  core::Image target(4, 4, core::pack(0, 0, 255));
  core::Image red(2, 2, core::pack(255, 0, 0));
  red.at(1, 1) = 0;                           // transparent
  // Placed at -1, 2 the scaled image spans columns -1 to 2 and rows 2 to 5, so just columns 0 to 2
  // of rows 2 and 3 fall on the target. Pixels outside have to be skipped, not written.
  core::draw_over(target, red, -1, 2, 4, 4);  // 2 x 2 scaled to 4 x 4, partly outside
  EXPECT_EQ(target.at(0, 2), core::pack(255, 0, 0));
  EXPECT_EQ(target.at(0, 0), core::pack(0, 0, 255));
  EXPECT_EQ(target.at(3, 3), core::pack(0, 0, 255));  // under the transparent quarter
  core::Image half(1, 1, core::pack(255, 255, 255, 128));
  core::Image black(1, 1, core::pack(0, 0, 0, 255));
  core::draw_over(black, half, 0, 0, 1, 1);
  // White at alpha 128 over black gives 255 * 128 / 255 = 128 per channel, and the result stays
  // opaque because the pixel below was.
  EXPECT_EQ(black.at(0, 0), core::pack(128, 128, 128, 255));
}

}  // namespace
