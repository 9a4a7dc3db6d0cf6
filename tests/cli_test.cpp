// gaugebench on the command line: what it prints and its exit status, bad input included.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support.h"

namespace {

using test::gaugebench;
using test::Outcome;
using test::run_program;

// The quotes are part of the returned string, so a build path with blanks stays one argument.
// Callers append further words after the closing quote.
std::string throttle() { return "\"" + test::gauge_path("ZB_Quen_Throt") + "\""; }

// Writes a test's input file into the build tree's tests folder and returns its full path,
// unquoted. Callers add the quotes when the path goes on a command line. Tests share this folder,
// so two that write the same name would replace each other's file.
std::string write_file(const std::string& name, const std::string& text) {
  std::string path = test::build_dir() + "\\tests\\" + name;
  // Binary mode keeps each "\n" a single byte, so the text on disk is exactly the text given. The
  // stream is a temporary that closes at the end of this statement, so the file is complete before
  // a program is started on it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Reads the whole file byte for byte, which the comparisons of modules and event lists below rely
// on. A file that cannot be opened reads as an empty string, so a comparison with expected text
// still fails.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the default istreambuf_iterator, which marks the end of the stream. The
  // pair selects the string constructor that copies a range.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Cli, ImportsNoWindowLibrary) {
  // Under Wine a process that loads one starts the desktop shell: seconds at every start.
  HMODULE m = LoadLibraryExA((test::build_dir() + "\\gaugebench.exe").c_str(), nullptr,
                             DONT_RESOLVE_DLL_REFERENCES);
  // The flag maps the program without running its entry point or loading its imports, so reading
  // the import table does not itself load what the test looks for. ASSERT stops here on failure,
  // because the next line needs a valid handle.
  ASSERT_TRUE(m);
  auto imports = test::imported_libraries(m);
  // The order of the import table is the linker's choice, so the names are sorted before they are
  // compared.
  std::sort(imports.begin(), imports.end());
  // The whole list is compared, so one more library fails the test even if it is not a window
  // library. A deliberate new import has to be added here in its sorted place.
  EXPECT_EQ(imports, (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));
  FreeLibrary(m);
}

TEST(Cli, InfoPrintsTheRecordsAndTheirCheck) {
  Outcome r = gaugebench("info " + throttle());
  EXPECT_EQ(r.status, 0u) << r.output;
  // Each text is searched for on its own, so the test fixes neither their order nor what is
  // printed between them. Blanks and digits inside a text must still match exactly.
  for (const char* text :
       {"gauge \"ZB_Quen_Throt\"", "size 303 x 436 pixels (its background)",
        "element 2: Slider, bitmap 0x1100, position (65, 225)",
        "vertical token 128 throttle1_position, scale -0.008544921875",
        "Tooltip \"Throttle quadrant\"", "Child box (72, 97, 26, 236), cursor 5, flags 0x00800000",
        "records: valid"})
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

// Takes the same kind of lever through a press and through a drag. The value falls in a straight
// line from 10000 at the top edge of the mouse area to 0 a hundred pixels lower.
TEST(Cli, ClickAndDragPrintTheKeyEvents) {
  // The point (80, 97) lies on the top row of the first lever's area, which starts at (72, 97) and
  // is 26 wide, so the press gives the full 10000.
  Outcome click = gaugebench("click " + throttle() + " 80 97");
  EXPECT_EQ(click.status, 0u) << click.output;
  // The output is compared whole, so a second event or a stray warning would fail here, which a
  // search for a part would miss.
  EXPECT_EQ(click.output, "t=0.000 ZB_Quen_Throt 65820 throttle 1 set, value 10000\n");
  // Two steps over 100 pixels put the pointer at y = 95, 145 and 195: the press gives 10000, the
  // first move 5000 and the second 0.
  Outcome drag = gaugebench("drag " + throttle() + " 205 95 205 195 --steps 2");
  EXPECT_EQ(drag.status, 0u) << drag.output;
  for (const char* v : {"65823 throttle 4 set, value 10000", "value 5000", "value 0"})
    EXPECT_NE(drag.output.find(v), std::string::npos) << v << "\n" << drag.output;
}

// One command line and what it must lead to. The tables of the tests below are arrays of these,
// each row run by expect_outcome.
struct Case {
  // Passed to the program as one string, so a row must carry its own quotes around a path that may
  // hold blanks.
  std::string arguments;
  DWORD status;
  // Matched anywhere in the output. A row that starts its message with "\n" ties the match to the
  // start of a line, and one that ends with "\n" ties it to the end.
  std::string message;  // a part of the output
};

// Runs one row and checks its status and message. The checks are EXPECTs that print the arguments
// or the output, so a failing row is recognisable and the rows after it still run. With one_line
// set, the output must hold exactly one line feed.
void expect_outcome(const Case& c, bool one_line) {
  Outcome r = gaugebench(c.arguments);
  EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  // The output must use bare line feeds. A carriage return would also break the whole-output
  // comparisons and the messages here that end in "\n".
  EXPECT_EQ(r.output.find('\r'), std::string::npos) << c.arguments << ": CR LF line ends";
  // Counting line feeds catches both a message spread over two lines and one that lacks its final
  // line end.
  if (one_line) { EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output; }
}

TEST(Cli, HelpVersionListsAndNotices) {
  // clang-format off
  const Case cases[] = {
      // Help, the version and the catalogues.
      {"--version", 0, "gaugebench 1.0\n"},
      {"help", 0, "  events [MODULE.gau...]            list the key events"},
      {"help", 0, "\nexit status: 0 success, 1 faulty module or gauge, 2 usage error or bad"},
      {"help drag", 0, "usage: gaugebench drag MODULE.gau X1 Y1 X2 Y2 [OPTIONS]\n"},
      {"drag --help", 0, "  --steps N             moves of the drag, 1 to 10000 (default 10)\n"},
      {"vars --help", 0, "usage: gaugebench vars [MODULE.gau...] [OPTIONS]\n"},
      {"render --help", 0, "  --scale N             every pixel as an N x N block, 1 to 16\n"},
      {"view --help", 0, "  --screenshot FILE"},
      {"vars", 0, "\n128    throttle1_position"},
      {"events", 0, "\n65820  0x1011c  throttle 1 set                     sets throttle1_position"},
      {"events", 0, "\n65880  0x10158  RMI set direction down             steps set_direction"},
      {"events", 0, "\n66497  0x103c1  fuel valve 4 toggle                toggles fuel_valve4"},
      // A press on no area is no error, but said.
      {"click " + throttle() + " 5 5", 0,
       "gaugebench: no mouse area at (5, 5); the gauge's areas: (72, 97, 26, 236) drag, "
       "(116, 99, 21, 234) drag, (158, 89, 25, 243) drag, (203, 95, 22, 237) drag\n"},
      {"hold " + throttle() + " 300 5 0.5", 0, "no mouse area at (300, 5)"},
      // A token the catalogue does not know is set, with a warning.
      {"click " + throttle() + " 5 5 --set 999=1", 0,
       "warning: token 999 is not a variable these gauges read (a variables file can declare "
       "it)\n"},
      {"click " + throttle() + " 5 5 --set 128=1", 0, "no mouse area"},
  };
  // clang-format on
  for (const auto& c : cases) expect_outcome(c, false);
  // The table can only show that a text is present. That a known token such as 128 raises no
  // warning is an absence, so it is checked apart.
  EXPECT_EQ(gaugebench("click " + throttle() + " 5 5 --set 128=1").output.find("warning"),
            std::string::npos);
}

// Each row must fail with a single line and the right status: 2 for what the user typed or a file
// that cannot be used, 1 for a module or gauge at fault. Long words are cut in the message: "--"
// and 75 letters make 77 characters, and the three dots bring them to 80.
TEST(Cli, BadInputGetsOneClearLineAndItsStatus) {
  // The name ends like a module's, so the refusal has to come from the content.
  std::string text_file = write_file("not-a-module.gau", "hello\n");
  // The bad value is on the third line, after a comment and a good line. The expected
  // "bad.state:3" thus shows that comment lines are counted too.
  std::string state =
      write_file("bad.state", "# cruise\nthrottle1_position = 100\nthrottle2_position = fast\n");
  std::string tests = test::build_dir() + "\\tests";
  // Opens a quote and leaves it open: each row that uses it adds the file's ending and the closing
  // quote. The folder must not exist, since the rows expect the write to fail.
  std::string nowhere = "\"" + tests + "\\no-such-folder\\out";
  // A folder where play's key-event file should go.
  CreateDirectoryA((tests + "\\events-blocked.txt").c_str(), nullptr);
  // This scenario has nothing wrong in it, so the rows that play it get as far as writing their
  // output and fail there. Its gauge path leads from the tests folder, where the scenario lies, to
  // the gauges folder beside it.
  std::string drag =
      write_file("blocked.scenario", "gauge ..\\gauges\\ZB_Quen_Throt.gau\nend 0.2\n");
  // clang-format off
  const Case cases[] = {
      // The command line itself.
      {"", 2, "no command given (see gaugebench help)"},
      {"fly", 2, "unknown command \"fly\""},
      {"help fly", 2, "unknown command \"fly\""},
      {"info", 2, "info takes 1 argument, not 0: MODULE.gau (see gaugebench info --help)"},
      {"vars extra", 2, "extra: no such module file"},
      {"info " + throttle() + " --frobnicate", 2, "unknown option \"--frobnicate\""},
      {"info --" + std::string(300, 'x'), 2,
       "unknown option \"--" + std::string(75, 'x') + "...\""},
      {"click " + throttle() + " 10", 2, "click takes 3 arguments, not 2: MODULE.gau X Y"},
      {"click " + throttle() + " 10 10 10", 2, "click takes 3 arguments, not 4: MODULE.gau X Y"},
      {"click " + throttle() + " 10 ten", 2, "malformed coordinate \"ten\""},
      {"click " + throttle() + " 10 10 --steps 3", 2,
       "click does not take --steps (see gaugebench click --help)"},
      {"render " + throttle() + " -o x.png --steps 3", 2, "render does not take --steps"},
      {"vars --set throttle1_position=1", 2, "vars does not take --set"},
      {"panel x.cfg -o x.png --night --gauge ZB_Quen_Throt", 2, "panel does not take --gauge"},
      {"drag " + throttle() + " 1 2 3 4 --steps", 2, "--steps needs a value: N"},
      // Values out of their command's range.
      {"panel x.cfg -o x.png --width 0", 2,
       "--width takes a whole number from 1 to 8192, not \"0\""},
      {"play x.scenario --width 8193", 2, "--width takes a whole number from 1 to 8192"},
      {"render " + throttle() + " -o x.png --scale 17", 2, "--scale takes a whole number from 1"},
      {"drag " + throttle() + " 1 2 3 4 --steps 0", 2, "--steps takes a whole number from 1 to"},
      {"view " + throttle() + " --frames -1", 2, "--frames takes a whole number from 1 to 100000"},
      {"hold " + throttle() + " 10 10 nan", 2, "malformed duration \"nan\""},
      {"hold " + throttle() + " 10 10 inf", 2, "malformed duration \"inf\""},
      {"hold " + throttle() + " 10 10 -1", 2, "malformed duration \"-1\""},
      {"hold " + throttle() + " 10 10 3601", 2, "malformed duration \"3601\""},
      // Variables and state files.
      {"click " + throttle() + " 10 10 --set nosuch=1", 2, "unknown variable \"nosuch\""},
      {"click " + throttle() + " 10 10 --set " + std::string(200, 'v') + "=1", 2,
       "unknown variable \"" + std::string(77, 'v') + "...\""},
      {"click " + throttle() + " 10 10 --set throttle1_position=1e", 2, "malformed number \"1e\""},
      {"click " + throttle() + " 10 10 --set throttle1_position", 2, "expected NAME=VALUE"},
      {"click " + throttle() + " 10 10 --state \"" + state + "\"", 2,
       "bad.state:3: malformed number \"fast\""},
      {"click " + throttle() + " 10 10 --state nosuch.state", 2, "cannot read the state file"},
      // Files to read and to write.
      {"info nosuch.gau", 2, "nosuch.gau: no such module file"},
      {"render nosuch.gau -o x.png", 2, "nosuch.gau: no such module file"},
      {"info \"" + test::build_dir() + "\\gauges\"", 2, "gauges: a folder, not a module file"},
      {"panel nosuch.cfg -o x.png", 2, "nosuch.cfg: no such panel file"},
      {"windows " + throttle(), 2, ".gau: a module, not a panel file (gaugebench render draws"},
      {"windows \"" + test::build_dir() + "\\gauges\"", 2, "gauges: a folder, not a panel file"},
      {"play nosuch.scenario", 2, "nosuch.scenario: no such scenario"},
      {"panel x.cfg -o x.png --gauges nosuch", 2, "--gauges \"nosuch\": no such folder"},
      {"panel x.cfg -o x.png --gauges " + throttle(), 2, ": a file, not a folder"},
      {"panel x.cfg -o x.png --window=all", 2,
       "unknown option \"--window=all\" (write --window all)"},
      {"render " + throttle() + " -o " + nowhere + ".png\"", 2,
       "no-such-folder\\out.png: cannot write the PNG file"},
      {"play \"" + drag + "\" -o " + nowhere + "\"", 2,
       "no-such-folder\\out.png: cannot write the animation"},
      {"play \"" + drag + "\" -o \"" + tests + "\\events-blocked\"", 2,
       "events-blocked.txt: cannot write the key events"},
      // Faulty modules.
      {"info \"" + text_file + "\"", 1, "not a module"},
      {"info \"" + test::build_dir() + "\\sound\\GaugeSound.dll\"", 1, "it exports no Linkage"},
      {"click \"" + test::test_gauge_path("faulty") + "\" 5 5", 1, "mouse callback of area 1"},
      {"click " + throttle() + " 10 10 --gauge Other", 1, "no gauge named \"Other\""},
  };
  // clang-format on
  for (const auto& c : cases) expect_outcome(c, true);
}

// An output file never overwrites one of the command's own files, however spelt, nor any module:
// a shell's "*.gau" after an option that wants a file gives it a module. After "--" every word
// is an argument, one that starts with "-" too.
TEST(Cli, AnOutputThatNamesAnInputOrAModuleIsRefused) {
  // A module whose name starts with "-", in the current folder, which the programs share.
  const std::string tests = test::build_dir() + "\\tests";
  // The rows below name "-copy.gau" without a folder, so it has to be found in the current one.
  // The setting belongs to the whole process and stays in force after this test; other tests
  // should build full paths.
  SetCurrentDirectoryA(tests.c_str());
  // A copy is used because a refusal that failed to work would overwrite the file.
  const std::string module = write_file("-copy.gau", read_file(test::gauge_path("ZB_Quen_Throt")));
  // Kept to show after the rows have run that the module's bytes did not change. The message alone
  // would not prove that nothing was written.
  const std::string before = read_file(module);
  const std::string state = write_file("out.state", "throttle1_position = 1\n");
  // The ending is .txt on purpose: play with "-o refuse.png" also writes refuse.txt, which is this
  // scenario itself. The clash is with the second output, not with the name the user typed.
  const std::string scenario =
      write_file("refuse.txt", "gauge ..\\gauges\\ZB_Quen_Throt.gau\nend 0.1\n");
  const std::string copy = "\"" + module + "\"";
  // The quote stays open here as well. The row that uses it goes through "..\\gauges" to reach the
  // throttle module by another spelling, so comparing the names as text would not find the clash.
  const std::string gauges = "\"" + test::build_dir() + "\\gauges\\";
  // clang-format off
  const Case cases[] = {
      {"check --quick --json " + copy + " " + throttle(), 2,
       ": refused: it names an existing module, which the output would overwrite (give --json "
       "a file of its own)"},
      {"render " + throttle() + " -o " + throttle(), 2, "one of the command's own files"},
      {"render " + throttle() + " -o " + gauges + "..\\gauges\\ZB_Quen_Throt.gau\"", 2,
       "one of the command's own files"},
      {"render -o .\\-copy.gau -- -copy.gau", 2, "-o \".\\-copy.gau\": refused: it names "
       "\"-copy.gau\", one of the command's own files"},
      {"render " + throttle() + " --state \"" + state + "\" -o \"" + state + "\"", 2,
       "out.state\", one of the command's own files"},
      // play -o OUT writes OUT.png and OUT.txt.
      {"play \"" + scenario + "\" -o \"" + tests + "\\refuse.png\"", 2,
       "refuse.txt\": refused: it names"},
      {"view " + throttle() + " --record " + throttle(), 2, "--record"},
      {"view " + throttle() + " --screenshot " + copy, 2, "--screenshot"},
      // After "--" a word that starts with "-" is an argument.
      {"info -copy.gau", 2, "unknown option \"-copy.gau\""},
      {"info -- -copy.gau", 0, "records: valid"},
      {"info -- --json", 2, "--json: no such module file"},
  };
  // clang-format on
  for (const auto& c : cases) expect_outcome(c, false);
  // Checked once after all rows, so a difference here does not tell which command caused it.
  EXPECT_EQ(read_file(module), before);
  EXPECT_EQ(read_file(state), "throttle1_position = 1\n");
}

// Every command stops a module call that does not return, its DllMain's as it loads too, and
// reports it as the gauge's fault.
TEST(Cli, AModuleCallThatDoesNotReturnIsStoppedInEveryCommand) {
  // This module hangs while it is being loaded, before a gauge of it can be used, so even info,
  // which only prints records, meets the time limit.
  const std::string loading = "\"" + test::test_gauge_path("check_dllmain_hang") + "\"";
  // This one loads normally. Its rows set token 1001 to infinity to bring on the hang, which is
  // then reported for a callback of the gauge and not for DllMain.
  const std::string value = "\"" + test::test_gauge_path("check_hang") + "\"";
  // Starts with a blank so that it can be appended straight to the other arguments.
  const std::string png = " -o \"" + test::build_dir() + "\\tests\\hang.png\"";
  // clang-format off
  const Case cases[] = {
      {"info " + loading, 1, "check_dllmain_hang.gau: its DllMain did not return within 2 s"},
      {"render " + loading + png, 1, "its DllMain did not return within 2 s"},
      {"render " + value + " --set 1001=inf" + png, 1,
       "check_hang: value callback of element 2 (Needle) (check_hang+0x"},
      {"click " + value + " --set 1001=inf 15 15", 1, "did not return within 2 s: stopped at"},
  };
  // clang-format on
  for (const auto& c : cases) expect_outcome(c, false);
}

// gaugebench view runs the live window's own program with the same arguments; these cases
// fail before a window opens, so they need no display.
TEST(Cli, ViewRunsTheWindowProgramWithTheSameArguments) {
  // The folder is named like a module, so the ending alone cannot decide whether the path is
  // usable.
  std::string folder = test::build_dir() + "\\tests\\folder.gau";
  // The result is not checked: on a second run the folder is already there, which serves as well.
  CreateDirectoryA(folder.c_str(), nullptr);
  // clang-format off
  const Case cases[] = {
      {"view missing.gau", 2, "gaugebench: missing.gau: no such module file"},
      {"view \"" + folder + "\"", 2, "folder.gau: a folder, not a module file"},
      // Blanks, quotes and backslashes arrive as they were given.
      {"view " + throttle() + " --set \"no such=1\"", 2, "unknown variable \"no such\""},
      {"view " + throttle() + " --set \"say \\\"hi\\\"=1\"", 2, "unknown variable \"say \"hi\"\""},
      {"view \"C:\\no such\\\\\"", 2, "C:\\no such\\: "},
  };
  // clang-format on
  for (const auto& c : cases) expect_outcome(c, true);

  // Without the window's program beside it, one line says what is missing.
  std::string lonely = test::build_dir() + "\\tests\\lonely";
  // A folder that holds the command but not gaugebench-view.exe. Nothing else may put that program
  // here, or the check below loses its meaning.
  CreateDirectoryA(lonely.c_str(), nullptr);
  // FALSE lets the copy replace one from an earlier run, so the test uses the program as it is
  // built now. Without the copy there is nothing to run, hence ASSERT.
  ASSERT_TRUE(CopyFileA((test::build_dir() + "\\gaugebench.exe").c_str(),
                        (lonely + "\\gaugebench.exe").c_str(), FALSE));
  // Started by its full path through run_program, since gaugebench() would not run this copy. The
  // path in the expected message shows that the window's program is looked for beside the command.
  Outcome r = run_program(lonely + "\\gaugebench.exe", "view " + throttle());
  EXPECT_EQ(r.status, 1u) << r.output;
  EXPECT_NE(r.output.find("lonely\\gaugebench-view.exe: the live window's program is missing"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST(Cli, PanelRendersWhatItCanAndReportsBrokenLinesByNumber) {
  std::string gauges = "\"" + test::build_dir() + "\\gauges\"";
  std::string cfg = write_file("hand.cfg",
                               "[Window00]\ngauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 151\n"
                               "gauge01=Missing!Missing, 200, 0, 50, 50\n");
  std::string png = test::build_dir() + "\\tests\\hand.png";
  // Removes the picture of an earlier run, so that the one read below must come from this command.
  DeleteFileA(png.c_str());
  Outcome r = gaugebench("panel \"" + cfg + "\" --gauges " + gauges + " -o \"" + png + "\"");
  // The status is 1 although a picture is written: a gauge left out still counts as a failure.
  EXPECT_EQ(r.status, 1u) << r.output;
  EXPECT_NE(r.output.find("hand.cfg:3: gauge01: "), std::string::npos) << r.output;
  // A PNG file starts with a byte that is not text, followed by the letters "PNG", so the
  // comparison starts at index 1.
  EXPECT_EQ(read_file(png).substr(1, 3), "PNG");

  // Here the line itself cannot be read, unlike the missing module above, so the status is 2 and
  // not 1.
  std::string bad = write_file("bad.cfg", "[Window00]\ngauge00=ZB_Quen_Throt, 1, 2, wide\n");
  r = gaugebench("panel \"" + bad + "\" -o x.png");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("bad.cfg:2: gauge00: malformed number \"wide\""), std::string::npos)
      << r.output;
}

// The gauges find the workbench's silent sound library loaded, as in a typical installation;
// with --no-sound-library they find none, as in a bare one.
TEST(Cli, TheGaugesFindTheSilentSoundLibraryUnlessTheCommandSaysNo) {
  // The probe sends event 54322 when it is clicked, with 1 or 0 as its value for a sound library
  // found or not. The event is in no catalogue, hence "unknown event" in the expected line.
  std::string scenario = write_file("sound.scenario",
                                    "gauge ..\\test-gauges\\sound_probe.gau\n"
                                    "at 0.1 click sound_probe 5 5\n"
                                    "end 0.3\n");
  // Naming std::pair for the first element gives the list its type; the second, a bare brace list,
  // is converted to it.
  for (const auto& [options, value] : {std::pair{"", "1"}, {" --no-sound-library", "0"}}) {
    Outcome r = gaugebench("play \"" + scenario + "\"" + options);
    EXPECT_EQ(r.status, 0u) << r.output;
    EXPECT_NE(r.output.find(std::string("54322 unknown event, value ") + value), std::string::npos)
        << options << ": " << r.output;
  }
}

TEST(Cli, PlayRunsTheTimelineAndWritesEventsAndAnimation) {
  // At rate 10 the frames are 0.1 s apart, so a drag of 0.2 s starting at 0.5 has the pointer at y
  // = 97, 147 and 197 at the times 0.5, 0.6 and 0.7. These give 10000, 5000 and 0.
  std::string scenario = write_file("drag.scenario",
                                    "gauge ..\\gauges\\ZB_Quen_Throt.gau\n"
                                    "rate 10\n"
                                    "at 0.5 drag 80 97 80 197 for 0.2\n"
                                    "end 1\n");
  // Given without an ending, because play adds .png for the animation and .txt for the key events.
  std::string out = test::build_dir() + "\\tests\\drag";
  Outcome r = gaugebench("play \"" + scenario + "\" -o \"" + out + "\"");
  EXPECT_EQ(r.status, 0u) << r.output;
  const char* expected =
      "t=0.500 ZB_Quen_Throt 65820 throttle 1 set, value 10000\n"
      "t=0.600 ZB_Quen_Throt 65820 throttle 1 set, value 5000\n"
      "t=0.700 ZB_Quen_Throt 65820 throttle 1 set, value 0\n";
  // The event file must hold these three lines and nothing else, with bare line feeds, since it is
  // read in binary mode.
  EXPECT_EQ(read_file(out + ".txt"), expected);
  std::string png = read_file(out + ".png");
  // acTL is the chunk that makes a PNG an animated one; a single still picture would lack it.
  EXPECT_NE(png.find("acTL"), std::string::npos);

  std::string bad = write_file("bad.scenario", "gauge x.gau\nat 1 set pitch 1\nat 0 set pitch 2\n");
  r = gaugebench("play \"" + bad + "\"");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("bad.scenario:3: time 0 is before the line above"), std::string::npos)
      << r.output;
  // The timeline itself is in order, but its click names a module that no gauge line brought in.
  // The error points to the line of the click.
  std::string stranger = write_file("stranger.scenario",
                                    "gauge ..\\gauges\\ZB_Quen_Throt.gau\nat 1 click Other 1 1\n");
  r = gaugebench("play \"" + stranger + "\"");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("stranger.scenario:2: no gauge of module \"Other\""), std::string::npos)
      << r.output;
}

// A module's variables file, beside it or given with --vars, names its tokens and key events in
// every command that reads them; a mistake in it is told with its line.
TEST(Cli, VariablesFilesNameAModulesTokensAndEvents) {
  // A folder of its own keeps kinds.vars away from the module in the test gauges' folder, which
  // must stay without one for the check with --vars below.
  const std::string folder = test::build_dir() + "\\tests\\declared";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string module = folder + "\\kinds.gau", quoted = "\"" + module + "\"";
  ASSERT_TRUE(CopyFileA(test::test_gauge_path("kinds").c_str(), module.c_str(), FALSE));
  // A var line gives token, name, unit, default, lowest and highest value, then a description.
  // Token 1003 is left out on purpose: the click below expects a warning for it. The text has four
  // lines, which fixes the line number of the mistake added at the end.
  const std::string vars =
      "# the kinds module's own\n"
      "var 1001 kinds_needle percent 40 0 100 the needle's value\n"
      "var 1002 kinds_slider_x px 0 -20 20 the slider, left to right\n"
      "event 536870912 kinds area clicked\n";
  std::ofstream(folder + "\\kinds.vars", std::ios::binary) << vars;

  Outcome listed = gaugebench("vars " + quoted);
  EXPECT_EQ(listed.status, 0u) << listed.output;
  EXPECT_NE(listed.output.find("\n1001   kinds_needle                 percent              40  "
                               "the needle's value\n"),
            std::string::npos)
      << listed.output;
  // Without the module the declared names must not appear: they belong to the module and do not
  // join the built-in catalogue.
  EXPECT_EQ(gaugebench("vars").output.find("kinds_needle"), std::string::npos);
  const std::string elsewhere = write_file("kinds-elsewhere.vars", vars);
  // Here no module is named at all, so the names can come only from the file given with --vars.
  EXPECT_NE(gaugebench("vars --vars \"" + elsewhere + "\"").output.find("kinds_slider_x"),
            std::string::npos);
  EXPECT_NE(gaugebench("events " + quoted)
                .output.find("536870912 0x20000000 kinds area clicked                 none"),
            std::string::npos);
  Outcome info = gaugebench("info " + quoted);
  EXPECT_NE(info.output.find("token 1001 kinds_needle"), std::string::npos) << info.output;

  // Set by name, with no warning, and the key event named.
  Outcome click = gaugebench("click " + quoted + " 15 15 --set kinds_needle=70 --set 1003=1");
  EXPECT_EQ(click.status, 0u) << click.output;
  // Both settings are in one command, so the exact output shows that the undeclared 1003 is warned
  // of while kinds_needle is not. The warning comes before the event.
  EXPECT_EQ(click.output,
            "warning: token 1003 is not a variable these gauges read (a variables "
            "file can declare it)\n"
            "t=0.000 kinds 536870912 kinds area clicked, value 327685\n");
  const std::string out = folder + "\\needle.png";
  Outcome render = gaugebench("render " + quoted + " --set kinds_needle=70 -o \"" + out + "\"");
  EXPECT_EQ(render.status, 0u) << render.output;
  // A successful render prints nothing, so an empty output also shows that the name was accepted
  // without a warning.
  EXPECT_EQ(render.output, "");
  const std::string scenario = folder + "\\needle.scenario";
  // The first line uses kinds_needle before the gauge line that brings in its declaration, so
  // names must not be resolved strictly line by line. The plain "kinds.gau" is found in the
  // scenario's own folder.
  std::ofstream(scenario, std::ios::binary) << "set kinds_needle 10\ngauge kinds.gau\n"
                                               "at 0.1 ramp kinds_needle 10 90 until 0.3\n";
  Outcome play = gaugebench("play \"" + scenario + "\"");
  EXPECT_EQ(play.status, 0u) << play.output;
  // Each of the check's groups runs in a process of its own, which reads the files again.
  for (const std::string& module :
       {quoted, "\"" + test::test_gauge_path("kinds") + "\" --vars \"" + elsewhere + "\""}) {
    // The status is left unchecked; what counts is that the check's text speaks of declared
    // ranges, for the file beside the module and for the one given with --vars.
    Outcome check = gaugebench("check --quick " + module);
    EXPECT_NE(check.output.find("their tables' ends, their declared ranges' ends,"),
              std::string::npos)
        << check.output;
  }

  std::ofstream(folder + "\\kinds.vars", std::ios::binary)
      << vars << "var 1003 kinds_slider_y px 50 -20 20 the slider, top to bottom\n";
  // One command lists the variables and the other draws with them; both must stop with the very
  // same message.
  for (const std::string& command : {"vars " + quoted, "render " + quoted + " -o x.png"}) {
    Outcome bad = gaugebench(command);
    EXPECT_EQ(bad.status, 2u) << command << "\n" << bad.output;
    EXPECT_EQ(bad.output, "gaugebench: " + folder +
                              "\\kinds.vars:5: the default 50 lies outside the slider's range "
                              "-20 to 20\n")
        << command;
  }
}

// info tells of calibration rows that turn back beside the rows, and refuses records that were
// never filled in, saying why.
TEST(Cli, InfoTellsOfAnAuthorsMistakes) {
  // The first module is usable and gets status 0 with a warning; the second is refused with status
  // 1. The "\n" inside the first message requires the warning to stand directly below the last row
  // it concerns.
  const Case cases[] = {
      {"info \"" + test::test_gauge_path("check_rows_turn") + "\"", 0,
       "    row 3: value 80 at (50, 10)\n    warning: calibration table: the points do not turn "
       "one way about the pivot"},
      {"info \"" + test::test_gauge_path("check_not_constinit") + "\"", 1,
       "gauge 1: record: all zero where the module is loaded: the records were not "
       "constant-initialised"},
  };
  for (const auto& c : cases) expect_outcome(c, false);
}

}  // namespace
