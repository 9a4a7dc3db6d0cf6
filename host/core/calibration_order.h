// What a gauge author gets wrong in a needle's calibration table while every row is valid: rows
// whose values do not run one way, and points that do not turn one way about the pivot.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/format.h"

namespace core {

// One text per finding, naming the rows by their number in the table (from 1) and saying what
// to do; none for a table that runs one way and turns one way. Rows without a number (NaN) are
// passed over, as the needle passes over them.
std::vector<std::string> calibration_order(std::span<const gauge::Mark> rows, gauge::Point pivot);

}  // namespace core
