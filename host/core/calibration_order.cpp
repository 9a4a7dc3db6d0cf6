#include "host/core/calibration_order.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/text.h"

namespace core {

namespace {

struct Row {
  size_t number;  // in the table, from 1
  gauge::Mark mark;
};

std::string rows_text(const Row& a, const Row& b) {
  return printf_text("row %zu to row %zu (values %g to %g)", a.number, b.number, a.mark.value,
                     b.mark.value);
}

// The signed turn from a's direction to b's, the shorter way round, in (-pi, pi]: positive is
// clockwise on the screen.
double turn(const Row& a, const Row& b, gauge::Point pivot) {
  auto angle = [&](const Row& r) {
    return std::atan2(double(r.mark.y) - pivot.y, double(r.mark.x) - pivot.x);
  };
  double t = angle(b) - angle(a);
  if (t > std::numbers::pi) t -= 2 * std::numbers::pi;
  if (t <= -std::numbers::pi) t += 2 * std::numbers::pi;
  return t;
}

}  // namespace

std::vector<std::string> calibration_order(std::span<const gauge::Mark> marks, gauge::Point pivot) {
  std::vector<Row> rows;
  for (size_t i = 0; i < marks.size(); ++i)
    if (!std::isnan(marks[i].value)) rows.push_back({i + 1, marks[i]});
  std::vector<std::string> out;

  // In the table's order: one run of values, or two out from the middle (the climb rising,
  // then the descent falling, as a vertical speed table may be written); a third run means a
  // row out of its place. The needle takes the rows in order of value whatever their order.
  int way = 0, runs = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const double step = rows[i].mark.value - rows[i - 1].mark.value;
    const int sign = (step > 0) - (step < 0);
    if (sign == 0 || sign == way) continue;
    way = sign;
    if (++runs < 3) continue;
    out.push_back(printf_text("the values do not run one way: they %s again from ",
                              way > 0 ? "rise" : "fall") +
                  rows_text(rows[i - 1], rows[i]) +
                  ", a row out of its place or a value mistyped. The needle takes the rows in "
                  "order of value, not of the table: write the rows in order of value");
    break;
  }

  // A needle that points one way whatever the value: one row, or rows all in one direction.
  const bool still = std::all_of(rows.begin(), rows.end(), [&](const Row& r) {
    return std::fabs(turn(rows[0], r, pivot)) < 1e-9;
  });
  if (rows.size() == 1)
    out.push_back(
        "one row only: the needle points at it whatever the value: give a row for each "
        "end of the scale at least");
  else if (!rows.empty() && still)
    out.push_back(
        "every row points the same way from the pivot: the needle stands still "
        "whatever the value: give each row the point of its value's mark");

  // In order of value, as the needle takes them: each step between neighbouring rows the shorter
  // way round. Two rows alone always turn clockwise.
  if (rows.size() < 3) return out;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.mark.value < b.mark.value; });
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].mark.value == rows[i - 1].mark.value &&
        (rows[i].mark.x != rows[i - 1].mark.x || rows[i].mark.y != rows[i - 1].mark.y)) {
      out.push_back(
          printf_text("the values do not run one way: rows %zu and %zu both have the "
                      "value %g, at different points, so the needle jumps from one to "
                      "the other there: give each row a value of its own",
                      rows[i - 1].number, rows[i].number, rows[i].mark.value));
      break;
    }
  size_t first = 0;  // the end of the first step that turns
  double first_turn = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].mark.value == rows[i - 1].mark.value) continue;
    const double t = turn(rows[i - 1], rows[i], pivot);
    if (std::fabs(t) < 1e-9) continue;
    if (!first) {
      first = i, first_turn = t;
      continue;
    }
    if ((t > 0) == (first_turn > 0)) continue;
    out.push_back("the points do not turn one way about the pivot: the needle turns " +
                  std::string(first_turn > 0 ? "clockwise" : "anticlockwise") + " from " +
                  rows_text(rows[first - 1], rows[first]) + " but " +
                  (t > 0 ? "clockwise" : "anticlockwise") + " from " +
                  rows_text(rows[i - 1], rows[i]) +
                  ". Between neighbouring values it takes the shorter way round, so rows half a "
                  "turn or more apart send it back the wrong way: add rows between them, or "
                  "correct the row's point");
    break;
  }
  return out;
}

}  // namespace core
