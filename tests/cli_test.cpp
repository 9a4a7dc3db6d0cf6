// gaugebench on the command line: what it prints and its exit status, bad input included.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support.h"

namespace {

struct Outcome {
  DWORD status;
  std::string output;  // standard output and error together
};

Outcome gaugebench(const std::string& arguments) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &sa, 0);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + test::build_dir() + "\\gaugebench.exe\" " + arguments;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return {~0u, "cannot start gaugebench"};
  CloseHandle(write);
  Outcome run{};
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n) run.output.append(buffer, n);
  WaitForSingleObject(pi.hProcess, 60000);
  GetExitCodeProcess(pi.hProcess, &run.status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(read);
  return run;
}

std::string throttle() { return "\"" + test::gauge_path("ZB_Quen_Throt") + "\""; }

TEST(Cli, InfoPrintsTheRecordsAndTheirCheck) {
  Outcome r = gaugebench("info " + throttle());
  EXPECT_EQ(r.status, 0u) << r.output;
  for (const char* text : {"gauge \"ZB_Quen_Throt\"", "element 2: Slider, bitmap 0x1100, position (65, 225)",
                           "vertical token 128 throttle1_position, scale -0.008544921875",
                           "Tooltip \"Throttle quadrant\"",
                           "Child box (72, 97, 26, 236), cursor 5, flags 0x00800000",
                           "records: valid"})
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

TEST(Cli, ClickAndDragPrintTheKeyEvents) {
  Outcome click = gaugebench("click " + throttle() + " 80 97");
  EXPECT_EQ(click.status, 0u) << click.output;
  EXPECT_NE(click.output.find("ZB_Quen_Throt 65820 (0x1011c) value 10000"), std::string::npos)
      << click.output;
  Outcome drag = gaugebench("drag " + throttle() + " 205 95 205 195 --steps 2");
  EXPECT_EQ(drag.status, 0u) << drag.output;
  for (const char* v : {"65823 (0x1011f) value 10000", "value 5000", "value 0"})
    EXPECT_NE(drag.output.find(v), std::string::npos) << v << "\n" << drag.output;
  Outcome none = gaugebench("click " + throttle() + " 5 5");
  EXPECT_EQ(none.status, 0u);
  EXPECT_EQ(none.output, "");
}

struct Bad {
  std::string arguments;
  DWORD status;
  const char* message;
};

TEST(Cli, BadInputGetsOneClearLineAndItsStatus) {
  std::string text_file = test::build_dir() + "\\tests\\not-a-module.gau";
  std::ofstream(text_file) << "hello\n";
  std::string state = test::build_dir() + "\\tests\\bad.state";
  std::ofstream(state) << "# cruise\nthrottle1_position = 100\nthrottle2_position = fast\n";
  const Bad cases[] = {
      {"", 2, "no command given"},
      {"fly", 2, "unknown command \"fly\""},
      {"info", 2, "info takes 1 arguments"},
      {"info " + throttle() + " --frobnicate", 2, "unknown option --frobnicate"},
      {"click " + throttle() + " 10", 2, "click takes 3 arguments"},
      {"click " + throttle() + " 10 ten", 2, "malformed coordinate \"ten\""},
      {"click " + throttle() + " 10 10 --set nosuch=1", 2, "unknown variable \"nosuch\""},
      {"click " + throttle() + " 10 10 --set throttle1_position=1e", 2, "malformed number \"1e\""},
      {"click " + throttle() + " 10 10 --state \"" + state + "\"", 2, "bad.state:3: malformed number \"fast\""},
      {"click " + throttle() + " 10 10 --state nosuch.state", 2, "cannot read the state file"},
      {"info nosuch.gau", 1, "nosuch.gau: cannot open the file"},
      {"info \"" + text_file + "\"", 1, "not a module"},
      {"info \"" + test::build_dir() + "\\sound\\GaugeSound.dll\"", 1, "it exports no Linkage"},
      {"click \"" + test::test_gauge_path("faulty") + "\" 5 5", 1, "mouse callback of area 1"},
      {"click " + throttle() + " 10 10 --gauge Other", 1, "no gauge named \"Other\""},
  };
  for (const auto& c : cases) {
    Outcome r = gaugebench(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

std::string write_file(const std::string& name, const std::string& text) {
  std::string path = test::build_dir() + "\\tests\\" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Cli, PanelRendersWhatItCanAndReportsBrokenLinesByNumber) {
  std::string gauges = "\"" + test::build_dir() + "\\gauges\"";
  std::string cfg = write_file("hand.cfg",
                               "[Window00]\ngauge00=ZB_Quen_Throt!ZB_Quen_Throt, 0, 0, 151\n"
                               "gauge01=Missing!Missing, 200, 0, 50, 50\n");
  std::string png = test::build_dir() + "\\tests\\hand.png";
  DeleteFileA(png.c_str());
  Outcome r = gaugebench("panel \"" + cfg + "\" --gauges " + gauges + " -o \"" + png + "\"");
  EXPECT_EQ(r.status, 1u) << r.output;
  EXPECT_NE(r.output.find("hand.cfg:3: gauge01: "), std::string::npos) << r.output;
  EXPECT_EQ(read_file(png).substr(1, 3), "PNG");

  std::string bad = write_file("bad.cfg", "[Window00]\ngauge00=ZB_Quen_Throt, 1, 2, wide\n");
  r = gaugebench("panel \"" + bad + "\" -o x.png");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("bad.cfg:2: gauge00: malformed number \"wide\""), std::string::npos) << r.output;
}

TEST(Cli, PlayRunsTheTimelineAndWritesEventsAndAnimation) {
  std::string scenario = write_file("drag.scenario",
                                    "gauge ..\\gauges\\ZB_Quen_Throt.gau\n"
                                    "rate 10\n"
                                    "at 0.5 drag 80 97 80 197 for 0.2\n"
                                    "end 1\n");
  std::string out = test::build_dir() + "\\tests\\drag";
  Outcome r = gaugebench("play \"" + scenario + "\" -o \"" + out + "\"");
  EXPECT_EQ(r.status, 0u) << r.output;
  const char* expected =
      "t=0.500 ZB_Quen_Throt 65820 (0x1011c) value 10000\n"
      "t=0.600 ZB_Quen_Throt 65820 (0x1011c) value 5000\n"
      "t=0.700 ZB_Quen_Throt 65820 (0x1011c) value 0\n";
  EXPECT_EQ(read_file(out + ".txt"), expected);
  std::string png = read_file(out + ".png");
  EXPECT_NE(png.find("acTL"), std::string::npos);

  std::string bad = write_file("bad.scenario", "gauge x.gau\nat 1 set pitch 1\nat 0 set pitch 2\n");
  r = gaugebench("play \"" + bad + "\"");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("bad.scenario:3: time 0 is before the line above"), std::string::npos) << r.output;
  std::string stranger = write_file("stranger.scenario", "gauge ..\\gauges\\ZB_Quen_Throt.gau\nat 1 click Other 1 1\n");
  r = gaugebench("play \"" + stranger + "\"");
  EXPECT_EQ(r.status, 2u) << r.output;
  EXPECT_NE(r.output.find("stranger.scenario:2: no gauge of module \"Other\""), std::string::npos) << r.output;
}

}  // namespace
