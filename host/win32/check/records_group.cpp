// The "records" group: every record reachable from the module's exports, loaded by the system
// loader (its DllMain may run) but before anything of the module is called.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/calibration_order.h"
#include "host/core/text.h"
#include "host/core/pe_headers.h"
#include "host/win32/check/check.h"
#include "host/win32/module.h"
#include "host/win32/kinds.h"
#include "host/win32/validate.h"

namespace host::check {

namespace {

using core::printf_text;

std::string counted(size_t n, const char* thing) {
  return printf_text("%zu %s%s", n, thing, n == 1 ? "" : "s");
}

// The counts of one gauge for the pass line.
struct Counts {
  size_t elements = 0, areas = 0, rows = 0;
};

// A needle's calibration rows: each value must be a number, and each point must give the
// needle a direction from its pivot on the gauge (the element's position). Only the check
// refuses these; the workbench loads such a module and its drawing passes over a row without a
// number, so a module it runs today keeps running. Rows whose values or points do not run one
// way are warned about: the needle follows them, but not as their author meant.
void check_calibration(Group& g, const std::string& label, const gauge::ElementHeader* e,
                       const KindLayout& layout, Counts& counts) {
  if (layout.table == kNoField) return;
  const auto* table = field<const gauge::NonlinearityPoint*>(e, layout.table);
  const auto rows = field<uint32_t>(e, layout.rows);
  counts.rows += rows;
  for (uint32_t r = 0; r < rows; ++r) {
    const gauge::NonlinearityPoint& row = table[r];
    const std::string where = label + printf_text(": calibration row %u", unsigned(r + 1));
    if (!std::isfinite(row.value))
      g.fail(where, printf_text("its value is %g: no result of the callback can be placed by it",
                                row.value));
    if (row.x == e->position.x && row.y == e->position.y)
      g.fail(where,
             printf_text("its point (%d, %d) is the needle's pivot on the gauge (its position), "
                         "which gives the needle no direction",
                         int(row.x), int(row.y)));
  }
  for (const std::string& finding : core::calibration_order(calibration_marks(e), e->position))
    g.warn(label + ": calibration table", finding);
}

void walk(Group& g, const std::string& gauge, const gauge::ElementHeader* e, Counts& counts) {
  const std::string label =
      gauge + printf_text(", element %zu (%s)", counts.elements + 1, kind_name(e->kind));
  ++counts.elements;
  check_calibration(g, label, e, *kind_layout(e->kind), counts);
  if (e->children)
    for (auto** c = e->children; *c; ++c) walk(g, gauge, *c, counts);
}

size_t mouse_areas(const gauge::MouseArea* a) {
  size_t n = 0;
  for (; a->kind != gauge::MouseAreaKind::EndOfList; ++a)
    n += a->kind == gauge::MouseAreaKind::Child;
  return n;
}

void check_loaded(Group& g, const Module& m) {
  gauge::ModuleLinkage* linkage = m.linkage;
  if (!m.linkage || !m.imports) {
    g.fail("exports", std::string("it exports no ") + (m.linkage ? "ImportTable" : "Linkage") +
                          ": its records cannot be reached");
    return;
  }
  if (auto fault = find_record_fault(m.image, m.linkage, m.imports)) {
    g.fail(fault->record + ": " + fault->field, fault->problem);
    return;
  }
  // "1 gauge (ZB_Quen_Throt): 5 elements, 4 mouse areas", or "2 gauges: A: ...; B: ..."
  std::string each;
  size_t n = 0;
  for (auto** header = linkage->gauges; *header; ++header, ++n) {
    const std::string name = (*header)->name;
    Counts counts;
    walk(g, "gauge " + name, (*header)->root[0], counts);
    counts.areas = mouse_areas((*header)->mouse_areas);
    std::string line =
        counted(counts.elements, "element") + ", " + counted(counts.areas, "mouse area");
    if (counts.rows) line += ", " + counted(counts.rows, "calibration row");
    each += (n ? "; " : "") + name + (linkage->gauges[1] ? ": " : "): ") + line;
  }
  if (g.verdict == Verdict::Pass)
    g.reason = n == 1 ? "1 gauge (" + each : printf_text("%zu gauges: ", n) + each;
}

void records_checks(Group& g, const std::string& path) {
  // Loaded only: neither init nor anything else of the module is called.
  Module m;
  try {
    m = load_module(path);
  } catch (const std::exception& e) {
    g.fail("loading", without_path(path, e.what()));
    return;
  }
  check_loaded(g, m);
  close_module(m);
}

}  // namespace

Group check_records(const std::string& path) {
  Group g{"records"};
  records_checks(g, path);
  return g;
}

}  // namespace host::check
