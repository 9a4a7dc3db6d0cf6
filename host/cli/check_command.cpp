// gaugebench check: every module examined in turn, each group's line printed as it ends.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <iostream>
#include <utility>

#include "host/cli/cli.h"
#include "host/win32/check/apart.h"
#include "host/win32/check/check.h"
#include "host/win32/files.h"

namespace cli {

namespace {

// The JSON report, written whole or not at all: the previous run's file is removed before the
// first module is checked, so that an interrupted run leaves none, and the new one is written
// beside it under a name of its own and renamed into place at the end.
class JsonReport {
 public:
  explicit JsonReport(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    const DWORD attributes = host::file_attributes(path_);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw core::InputError(path_ + ": a folder: cannot write the JSON report there");
    if (!DeleteFileW(host::wide_path(path_).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND)
      throw core::InputError(path_ + ": cannot remove the previous JSON report");
    std::wstring temporary(32768, L'\0');  // the folder may be longer than MAX_PATH
    if (!GetTempFileNameW(host::wide_path(folder_of(path_)).c_str(), L"gbj", 0, temporary.data()))
      throw core::InputError(path_ + ": cannot write the JSON report there");
    temporary_ = host::utf8(temporary.c_str());
  }
  ~JsonReport() {
    if (!temporary_.empty()) DeleteFileW(host::wide_path(temporary_).c_str());
  }
  JsonReport(const JsonReport&) = delete;
  JsonReport& operator=(const JsonReport&) = delete;

  void write(const std::vector<core::ModuleReport>& reports) {
    if (path_.empty()) return;
    {
      std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
      out << core::format_json(reports);
      if (!out.flush()) throw core::InputError(path_ + ": cannot write the JSON report");
    }
    if (!MoveFileExW(host::wide_path(temporary_).c_str(), host::wide_path(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      throw core::InputError(path_ + ": cannot put the JSON report in place");
    temporary_.clear();
  }

 private:
  std::string path_, temporary_;
};

// The processors this process may run on.
unsigned processors() {
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  return std::max(1, std::popcount(process));
}

// The modules checked a few at a time, each group in a process of its own, as there are
// processors; the report printed in the modules' order, each group's line as soon as it and
// every line before it are there.
std::vector<core::ModuleReport> check_all(const std::vector<std::string>& paths,
                                          const host::check::Settings& settings) {
  std::mutex lock;
  std::condition_variable moved;
  std::vector<std::vector<core::Group>> ended(paths.size());
  std::vector<core::ModuleReport> reports(paths.size());
  std::vector<bool> done(paths.size());
  std::atomic<size_t> next = 0;
  auto work = [&] {
    for (size_t i; (i = next++) < paths.size();) {
      core::ModuleReport r = host::check::check_module(
          paths[i], settings,
          [&](const core::Group& g) {
            std::lock_guard hold(lock);
            ended[i].push_back(g);
            moved.notify_all();
          },
          host::check::run_apart);
      std::lock_guard hold(lock);
      reports[i] = std::move(r);
      done[i] = true;
      moved.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const unsigned count = std::min<size_t>(processors(), paths.size());
  for (unsigned w = 0; w < count; ++w) workers.emplace_back(work);
  for (size_t i = 0; i < paths.size(); ++i) {
    std::cout << paths[i] << "\n" << std::flush;
    for (size_t shown = 0;;) {
      std::unique_lock hold(lock);
      moved.wait(hold, [&] { return ended[i].size() > shown || done[i]; });
      std::vector<core::Group> fresh(ended[i].begin() + long(shown), ended[i].end());
      const bool finished = done[i] && shown + fresh.size() == ended[i].size();
      hold.unlock();
      for (const auto& g : fresh) std::cout << core::format_group(g) << std::flush;
      shown += fresh.size();
      if (finished) break;
    }
  }
  for (auto& w : workers) w.join();
  return reports;
}

}  // namespace

int check(const Options& o) {
  host::check::Settings settings;
  settings.quick = o.quick;
  settings.vars = o.vars;
  // One group of one module, in the process the check started for it.
  if (o.positional.size() == 1 && host::check::serve_apart(o.positional[0], settings)) return 0;
  // Every file is there before the first is examined: a typing error is bad input, not a
  // faulty module found after minutes of checking the others.
  for (const auto& path : o.positional) check_module_file(path);
  JsonReport json(o.json);
  const std::vector<core::ModuleReport> reports = check_all(o.positional, settings);
  const core::Totals t = core::totals(reports);
  std::cout << "\n" << core::format_totals(t) << "\n";
  json.write(reports);
  // A group that could not run is no pass either.
  bool not_run = false;
  for (const auto& r : reports)
    for (const auto& g : r.groups) not_run = not_run || g.verdict == core::Verdict::NotRun;
  return t.failed || not_run ? 1 : 0;
}

}  // namespace cli
