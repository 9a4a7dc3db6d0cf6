// gaugebench-view: the live window of gaugebench view, which starts this program with its own
// arguments. Apart from gaugebench.exe because it needs the window libraries; its view command
// opens the window (view_command.cpp), where gaugebench.exe's starts this program.
#include "host/cli/cli.h"

int wmain(int argc, wchar_t** argv) { return cli::run(argc, argv); }
