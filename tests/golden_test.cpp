// Every shipped module's records against its golden listing, tests/golden/<module>.txt: what
// `gaugebench info` printed for the module as released. A listing is regenerated, and then read
// through, only when a record changes on purpose:
//   cd dist/gauges && ../gaugebench info X.gau > ../../tests/golden/X.txt
// What the listing does not show, the parts of the records every gauge has alike, is checked
// in module_files_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/text.h"
#include "host/win32/validate.h"
#include "tests/support.h"

namespace {

std::string golden_path(const std::string& module) {
  return test::build_dir() + "\\golden\\" + module + ".txt";
}

// A listing with its code addresses "NAME+0x1a2b" written as "NAME+code": code moves when it
// changes, so the offsets are checked apart, against the module.
struct Listing {
  std::string text;
  std::vector<std::pair<std::string, uint32_t>> addresses;  // module name and offset, in order
};

Listing read_listing(const std::string& text) {
  static const std::regex address(R"(([A-Za-z0-9_]+)\+0x([0-9a-f]+))");
  Listing out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), address);
       it != std::sregex_iterator(); ++it)
    out.addresses.push_back({(*it)[1], uint32_t(std::stoul((*it)[2], nullptr, 16))});
  out.text = std::regex_replace(text, address, "$1+code");
  return out;
}

// Whether an offset into the mapped module lies in one of its executable sections.
bool in_code(HMODULE image, uint32_t offset) {
  return host::map_image(image).is_code(reinterpret_cast<const uint8_t*>(image) + offset);
}

class Golden : public testing::TestWithParam<std::string> {};

// The listing as the golden one has it, every callback a code address in the module itself;
// the first line names the module file as given on the command line, here its full path.
TEST_P(Golden, InfoListsTheGoldenRecords) {
  const std::string module = GetParam(), path = test::gauge_path(module);
  const std::string golden = core::read_file(golden_path(module)).value_or("");
  ASSERT_FALSE(golden.empty()) << "no golden listing " << golden_path(module)
                               << ": a new module's is written as the top of this file says";
  const test::Outcome run = test::gaugebench("info \"" + path + "\"");
  ASSERT_EQ(run.status, 0u) << run.output;
  std::string output = run.output;
  ASSERT_EQ(output.rfind(path + ": ", 0), 0u) << output;
  output.replace(0, path.size(), module + ".gau");

  const Listing want = read_listing(golden), got = read_listing(output);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.addresses.size(), want.addresses.size());
  HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_TRUE(image);
  for (const auto& [name, offset] : got.addresses) {
    EXPECT_EQ(name, module);
    EXPECT_TRUE(in_code(image, offset)) << name << "+0x" << std::hex << offset << " is not code";
  }
  FreeLibrary(image);
}

INSTANTIATE_TEST_SUITE_P(Modules, Golden, testing::ValuesIn(test::shipped_modules()),
                         [](const auto& info) { return info.param; });

// One golden listing for each shipped module, and none for a module that is not shipped.
TEST(GoldenListings, AreThoseOfTheShippedModules) {
  std::vector<std::string> listed;
  for (const auto& f : std::filesystem::directory_iterator(test::build_dir() + "\\golden"))
    if (f.path().extension() == ".txt") listed.push_back(f.path().stem().string());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, test::shipped_modules());
  EXPECT_FALSE(listed.empty());
}

}  // namespace
