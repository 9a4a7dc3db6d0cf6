/*
 * Prints a module's records as indented text. The walk goes gauge by gauge: a heading line, the
 * size taken from the background bitmap, the element tree by recursion, then the mouse areas in
 * stored order. Which details an element gets depends on the layout of its kind, so one routine
 * prints every kind. The one value that changes along the tree is the running element number.
 */
#include "host/core/text.h"
#include "host/win32/describe.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/calibration_order.h"
#include "host/core/dib.h"
#include "host/core/variables.h"
#include "host/win32/kinds.h"

namespace host {

namespace {

using namespace gauge;

using core::printf_text;

std::string callback(const Module& m, const void* fn) { return fn ? m.where(fn) : "none"; }

// Token 0 means no variable. The name follows the number only when the variable is known, so an
// unknown one prints as a bare "token 556".
std::string var(const ModuleVar& v) {
  if (v.token == 0) return "token 0";
  const auto* info = core::known_variable(v.token);
  return printf_text("token %u%s%s", unsigned(v.token), info ? " " : "", info ? info->name : "");
}

// `index` is shared by the whole recursion, so numbers run depth first with a parent before its
// children: a root whose first child has one child of its own numbers them 1, 2 and 3, and the
// root's second child is 4.
void element(const Module& m, ElementHeader* e, int& index, std::ostream& out) {
  out << printf_text(
      "  element %d: %s, bitmap 0x%x, position (%d, %d), offset (%d, %d), flags 0x%02x\n", ++index,
      kind_name(e->kind), unsigned(e->bitmap_id), int(e->position.x), int(e->position.y),
      int(e->offset.x), int(e->offset.y), unsigned(e->image_flags));
  const KindLayout& l = *kind_layout(e->kind);
  for (const SlotLayout& s : slots_of(e)) {
    out << "    " << slot_label(s) << " " << var(slot_var(e, s));
    // 17 significant digits are enough to get the same double back, at the price of 0.1 showing as
    // 0.10000000000000001.
    if (s.scale != kNoField) out << printf_text(", scale %.17g", slot_scale(e, s));
    if (l.switch_mode != kNoField)
      out << printf_text(", switch mode %u, %u pictures",
                         unsigned(field<uint32_t>(e, l.switch_mode)), unsigned(picture_count(e)));
    out << ", callback " << callback(m, slot_callback(e, s)) << "\n";
  }
  // Empty for a kind without a calibration table, so the row loop then prints nothing.
  std::vector<Mark> rows = calibration_marks(e);
  for (size_t r = 0; r < rows.size(); ++r)
    out << printf_text("    row %u: value %g at (%d, %d)\n", unsigned(r + 1), rows[r].value,
                       int(rows[r].x), int(rows[r].y));
  for (const std::string& finding : core::calibration_order(rows, e->position))
    out << "    warning: calibration table: " << finding << "\n";
  if (l.texture_scale != kNoField)
    out << printf_text("    texture scale %g x %g\n", double(field<float>(e, l.texture_scale)),
                       double(field<float>(e, l.texture_scale + sizeof(float))));
  // `children` may be null; otherwise it is an array of pointers ended by a null one.
  if (e->children)
    for (auto** c = e->children; *c; ++c) element(m, *c, index, out);
}

// The gauge's size: its background's, the root element's bitmap. The panel file keeps a gauge's
// proportions only when its width and height follow this.
std::string size_line(const Module& m, const GaugeHeader& g) {
  uint32_t id = g.root[0]->bitmap_id;
  const std::optional<core::DibResult> dib = module_bitmap(m, id);
  if (!dib) return printf_text("size unknown: no bitmap 0x%x", unsigned(id));
  // Two failures are told apart: an empty optional means there is no such bitmap, while a false
  // result inside it carries the reason the bitmap could not be read.
  if (!*dib) return printf_text("size unknown: bitmap 0x%x: %s", unsigned(id), dib->error.c_str());
  return printf_text("size %d x %d pixels (its background)", dib->image.width, dib->image.height);
}

}  // namespace

void describe_module(const Module& m, std::ostream& out) {
  out << m.path
      << printf_text(": module id 0x%x, version 0x%x, %u gauge(s)\n",
                     unsigned(m.linkage->module_id), unsigned(m.linkage->version),
                     unsigned(m.gauges.size()));
  for (auto* g : m.gauges) {
    out << printf_text("gauge \"%s\": header version %u, %u x %u mm, service callback ", g->name,
                       unsigned(g->version), unsigned(g->width_mm), unsigned(g->height_mm))
        << callback(m, (void*)g->service) << "\n";
    out << "  " << size_line(m, *g) << "\n";
    int index = 0;
    element(m, g->root[0], index, out);
    int n = 0;
    // The list carries no count: the loop ends only at its EndOfList entry, which is printed and
    // numbered too, so the last area number is one more than the real areas.
    for (auto* a = g->mouse_areas;; ++a) {
      out << printf_text("  area %d: %s", ++n, area_kind_name(a->kind, "?"));
      if (a->kind == MouseAreaKind::Tooltip) out << " \"" << a->target.text << "\"";
      if (a->kind == MouseAreaKind::Child)
        out << printf_text(" box (%d, %d, %d, %d), cursor %d, flags 0x%08x, callback ",
                           int(a->box.x), int(a->box.y), int(a->box.width), int(a->box.height),
                           int(a->cursor), unsigned(a->flags))
            << callback(m, (void*)a->target.callback);
      out << "\n";
      if (a->kind == MouseAreaKind::EndOfList) break;
    }
  }
}

}  // namespace host
