// Calibration tables that run one way and turn one way, and the two mistakes named by row.
#include "host/core/calibration_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using gauge::Mark;

TEST(CalibrationOrder, TablesThatRunAndTurnOneWayPass) {
  const gauge::Point pivot{50, 50};
  const std::vector<std::vector<Mark>> good = {
      {{50, 10, 0}, {90, 50, 50}, {50, 90, 100}},  // rising, clockwise
      {{50, 90, 100}, {90, 50, 50}, {50, 10, 0}},  // falling in the table
      {{50, 10, 0}, {10, 50, 50}, {50, 90, 100}},  // anticlockwise
      {{10, 90, 0}, {90, 90, 100}},                // two rows: 270 degrees
      {{50, 10, 0}, {90, 50, 90}, {50, 90, 180}, {10, 50, 270}, {50, 10, 360}},  // a full turn
      {{50, 10, 0}, {90, 50, NAN}, {50, 90, 100}, {10, 50, 150}},  // a NaN row passed over
      {{50, 10, 0}, {90, 50, 50}, {90, 50, 50}, {50, 90, 100}},    // a row given twice
      // Two runs out from the middle: the climb rising, then the descent falling.
      {{10, 50, 0}, {50, 10, 500}, {90, 50, 1000}, {15, 70, -500}, {50, 90, -1000}},
  };
  for (const auto& rows : good)
    EXPECT_EQ(core::calibration_order(rows, pivot), std::vector<std::string>{});
}

TEST(CalibrationOrder, RowsOutOfOrderOrTurningBackAreNamed) {
  const gauge::Point pivot{50, 50};
  struct Case {
    std::vector<Mark> rows;
    std::vector<std::string> starts;  // the start of each finding
  };
  const Case cases[] = {
      {{{50, 10, -20}, {90, 50, 0}, {78, 22, -10}, {50, 90, 80}},
       {"the values do not run one way: they rise again from row 3 to row 4 (values -10 to 80), "
        "a row out of its place or a value mistyped"}},
      {{{50, 10, 0}, {90, 50, 50}, {80, 80, 50}, {50, 90, 100}},
       {"the values do not run one way: rows 2 and 3 both have the value 50, at different "
        "points, so the needle jumps"}},
      {{{50, 10, -20}, {90, 50, 0}, {50, 10, 80}},
       {"the points do not turn one way about the pivot: the needle turns clockwise from row 1 "
        "to row 2 (values -20 to 0) but anticlockwise from row 2 to row 3 (values 0 to 80)"}},
      // A sweep of 300 degrees in three rows: the step of 240 degrees goes the short way back.
      {{{30, 85, 0}, {10, 50, 30}, {70, 85, 100}},
       {"the points do not turn one way about the pivot: the needle turns clockwise from row 1 "
        "to row 2 (values 0 to 30) but anticlockwise from row 2 to row 3 (values 30 to 100)"}},
      // A needle that never moves.
      {{{90, 50, 0}}, {"one row only: the needle points at it whatever the value"}},
      {{{90, 50, 0}, {70, 50, 50}, {90, 50, 100}},
       {"every row points the same way from the pivot: the needle stands still"}},
      // Both at once.
      {{{50, 10, 0}, {50, 10, 80}, {90, 50, 50}, {50, 90, 100}},
       {"the values do not run one way", "the points do not turn one way"}},
  };
  for (const Case& c : cases) {
    const auto found = core::calibration_order(c.rows, pivot);
    ASSERT_EQ(found.size(), c.starts.size()) << c.starts[0];
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].rfind(c.starts[i], 0), 0u) << found[i];
      const std::string& f = found[i];
      const char* advice = f.starts_with("the points")            ? "add rows between them"
                           : f.find("jumps") != std::string::npos ? "give each row a value"
                           : f.starts_with("one row")             ? "a row for each end"
                           : f.starts_with("every row")           ? "the point of its value"
                                                                  : "write the rows in order";
      EXPECT_NE(f.find(advice), std::string::npos) << f;
    }
  }
}

}  // namespace
