// gaugebench-view: the live window of gaugebench view, which starts this program with its own
// arguments. Apart from gaugebench.exe because it needs the window libraries.
#include "host/cli/cli.h"

namespace {

constexpr cli::Command kCommands[] = {{"view", cli::view}};

}  // namespace

int main(int argc, char** argv) { return cli::run(argc, argv, kCommands); }
