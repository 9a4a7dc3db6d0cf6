// A readable listing of a module's records, for `gaugebench info`.
#pragma once

#include <ostream>

#include "host/win32/module.h"

namespace host {

void describe_module(const Module& module, std::ostream& out);

}  // namespace host
