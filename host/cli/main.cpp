// gaugebench: the workbench's command line. Loads gauge modules as the simulator would, runs
// them, draws them, exercises them with the mouse and prints what they send. The live window is
// a program of its own beside this one, so that this one needs no window libraries: under Wine
// a process that loads them starts the desktop shell, which costs seconds at every start.
#include <windows.h>

#include "host/cli/cli.h"
#include "host/win32/files.h"

namespace {

constexpr char kViewProgram[] = "gaugebench-view.exe";

// One argument as the C runtime's command-line parser reads it back: in quotes when it holds
// blanks or quotes, with the backslashes before a quote (or before the closing one) doubled.
std::string quote_argument(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

}  // namespace

// gaugebench view: the live window's program from this program's folder, with the same
// arguments and standard handles; its exit status is this one's.
int cli::view(const cli::Options& o) {
  std::string program = core::join_path(core::folder_of(host::program_path()), kViewProgram);
  DWORD attributes = host::file_attributes(program);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error(program +
                             ": the live window's program is missing; it belongs "
                             "beside gaugebench.exe");
  std::string line = quote_argument(program);
  for (const auto& a : o.arguments) line.append(" ").append(quote_argument(a));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  for (auto [which, handle] : {std::pair{STD_INPUT_HANDLE, &startup.hStdInput},
                               {STD_OUTPUT_HANDLE, &startup.hStdOutput},
                               {STD_ERROR_HANDLE, &startup.hStdError}}) {
    *handle = GetStdHandle(which);
    SetHandleInformation(*handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  // The window ends with this program, however this one ends: the system ends every process
  // of the job when its last handle, held by this process only, is closed. What the window
  // starts (Wine's desktop shell) is not the job's and stays.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  PROCESS_INFORMATION process{};
  std::wstring command = host::wide(line);
  if (!CreateProcessW(host::wide_path(program).c_str(), command.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
    throw std::runtime_error(program + ": cannot start it (" + host::system_error(GetLastError()) +
                             ")");
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return int(status);
}

int wmain(int argc, wchar_t** argv) { return cli::run(argc, argv); }
