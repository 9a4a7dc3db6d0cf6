/*
 * Runs the gauges of panel windows and composes their pictures into one canvas per window. Each
 * gauge line becomes an item that holds a started gauge, or the reason there is none. A frame
 * advances the gauges; a render then goes through begin_render, one redraw for each changed gauge
 * and end_render, in that order. The redraw list points into the items, so these must not be
 * added, removed or replaced in between. Windows of a set share their loaded modules, so a reload
 * detaches in each window, unloads once and then restarts.
 */
#include "host/win32/panel.h"

#include <algorithm>
#include <cmath>

#include "host/core/area_overlay.h"
#include "host/core/compose.h"
#include "host/core/dib.h"
#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/workers.h"
#include "host/win32/files.h"

namespace host {

namespace {

// The right and bottom edges are exclusive: a rectangle at 10, 20 of 100 x 50 becomes 10, 20, 110,
// 70. Clipping and the width and height sums in end_render rely on that.
core::Area area(const core::PanelRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

constexpr core::Pixel kPanelColour = core::pack(38, 40, 43);  // where no background is given

// A bitmap file: the file header, then the bitmap as a resource holds it. Its pure black is
// see-through, as in every bitmap of the simulator.
core::Image read_background(const std::string& path, std::string& problem) {
  // Told apart from a file that is there but unreadable, which the next check reports. Either way
  // the image returned is empty, and its width of 0 is what the callers test for "no background".
  if (file_attributes(path) == INVALID_FILE_ATTRIBUTES) {
    problem = path + ": no such file";
    return {};
  }
  const std::string bytes = core::read_file(path).value_or("");
  // The length is tested first: it guards the two indexed bytes, and it keeps the size minus 14
  // below from wrapping round in unsigned arithmetic.
  if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
    problem = path + ": not a readable bitmap file";
    return {};
  }
  core::DibResult dib =
      core::decode_dib({reinterpret_cast<const uint8_t*>(bytes.data()) + 14, bytes.size() - 14});
  if (!dib) {
    problem = path + ": " + dib.error;
    return {};
  }
  core::Image image(dib.image.width, dib.image.height);
  for (size_t i = 0; i < dib.image.pixels.size(); ++i) {
    core::Rgb p = dib.image.pixels[i];
    // Pixel value 0 is the see-through one. The match is exact, so a colour of 1, 0, 0 stays a
    // drawn pixel.
    image.pixels[i] = p == core::Rgb{0, 0, 0} ? 0 : core::pack(p.r, p.g, p.b);
  }
  return image;
}

// What shows through a window's see-through pixels: a grey checker of 8-pixel squares.
core::Pixel see_through(int x, int y) {
  // An odd sum of the square numbers gives the lighter grey: pixel 8, 0 is in squares 1 and 0
  // (light), pixel 8, 8 in squares 1 and 1 (dark).
  return (x / 8 + y / 8) % 2 ? core::pack(150, 150, 150) : core::pack(110, 110, 110);
}

}  // namespace

core::Image placeholder(const PanelItem& item) {
  const int w = item.rect.width, h = item.rect.height;
  const bool unread = !item.unread.empty();
  core::Image image(w, h, unread ? core::pack(60, 45, 10, 150) : core::pack(70, 20, 20, 200));
  const core::Pixel edge = unread ? core::pack(240, 170, 40) : core::pack(220, 60, 50);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The frame is two pixels wide on each side. Along it and across the box, x + y repeats
      // every 12 pixels: a dash is 8 of them with a gap of 4, a hatching stripe is 2 of them,
      // running diagonally.
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      // Not read: a dashed frame, no hatching; missing: hatched.
      if (unread ? frame && (x + y) % 12 < 8 : frame || (x + y) % 12 < 2) image.at(x, y) = edge;
    }
  std::vector<std::string> lines = {item.line.key, item.line.module + "!" + item.line.gauge};
  if (unread) {
    // "not read: gauge numbers stop at gaugeNN" in two lines, to fit a small box.
    const size_t cut = item.unread.find(": ");
    lines.push_back(item.unread.substr(0, cut + 1));
    if (cut != std::string::npos) lines.push_back(item.unread.substr(cut + 2));
  }
  for (size_t i = 0; i < lines.size(); ++i)
    core::draw_text(image, 4, 4 + int(i) * (core::kTextHeight + 3), lines[i],
                    core::pack(255, 255, 255));
  return image;
}

namespace {}  // namespace

Panel::Panel(Workbench& bench, const core::PanelWindow& window, const std::string& config_name,
             const std::string& panel_dir, const std::string& gauges_dir,
             std::shared_ptr<LoadedModules> modules)
    : bench_(bench),
      config_name_(config_name),
      gauges_dir_(gauges_dir),
      section_(window.section),
      modules_(std::move(modules)),
      notes_(window.problems) {
  // A background that cannot be read does not stop the panel: the reason goes into the notes and
  // background_ stays empty, so that the canvas size and the base picture are made without it.
  if (!window.background.empty()) {
    std::string problem;
    background_ = read_background(core::join_path(panel_dir, window.background), problem);
    if (!problem.empty() && !window.fallback.empty()) {
      // The plain bitmap stands in for a missing one made for the screen size.
      std::string again;
      background_ = read_background(core::join_path(panel_dir, window.fallback), again);
      // The last field makes this a warning when the fallback could be read. When that failed too,
      // it is a problem, and the fallback's own problem follows it, each under its own line of the
      // panel file.
      notes_.push_back({window.background_line,
                        "background: " + problem + "; file= " + core::quote(window.fallback) +
                            " is taken instead",
                        again.empty()});
      problem = again;
      if (!again.empty()) notes_.push_back({window.fallback_line, "background: " + again});
    } else if (!problem.empty()) {
      notes_.push_back({window.background_line, "background: " + problem});
    }
  }
  const auto& c = window.background_color;
  colour_ = c ? core::pack(c->r, c->g, c->b) : kPanelColour;
  // Set before the items are started, because start() asks with it whether the simulator reads the
  // line.
  gauge_stop_ = window.gauge_stop;
  for (const auto& line : window.gauges) {
    PanelItem item;
    item.line = line;
    start(item, module_path(line.module));
    items_.push_back(std::move(item));
  }
  // The canvas: size_mm, its height in the bitmap's proportions when only the width is given, or
  // else the bitmap's size; the bitmap is stretched over it.
  width_ = window.width.value_or(background_.width);
  // For example, a width of 800 with a bitmap of 1024 x 768 gives 800 * 768 / 1024 = 600. The
  // clamp keeps a very flat bitmap from rounding to a height of 0 and a very tall one from passing
  // the largest size.
  height_ = window.height.value_or(
      window.width && background_.width > 0
          ? int(std::clamp(
                std::lround(double(*window.width) * background_.height / background_.width), 1L,
                long(core::kMaxSize)))
          : background_.height);
  // Without a usable size the canvas grows to the right and bottom edges of the items, which is
  // why they are started and placed before this. A gauge at 300, 200 of 100 x 100 makes it at
  // least 400 x 300. A width already given is a lower bound here.
  if (width_ == 0 || height_ == 0) {
    // Positions and sizes are range checked, so these sums stay small; a panel is cut at the
    // largest size a line may give.
    for (const auto& i : items_) {
      width_ = std::min(core::kMaxSize, std::max(width_, i.rect.x + i.rect.width));
      height_ = std::min(core::kMaxSize, std::max(height_, i.rect.y + i.rect.height));
    }
  }
  // Still no height, as with a width but no bitmap and no gauge lines: the panel gets the
  // proportions 4 to 3, so 800 wide becomes 600 high.
  if (height_ == 0 && width_ > 0) height_ = width_ * 3 / 4;
}

std::string Panel::module_path(const std::string& module) const {
  return core::join_path(gauges_dir_, module + ".gau");
}

// Failures do not leave this method as exceptions when they derive from std::exception: the text
// is kept in the item's problem. The item is placed in either case, so that a placeholder can be
// drawn where the gauge would be.
void Panel::start(PanelItem& item, const std::string& path) {
  const core::PanelGauge& line = item.line;
  item.unread = core::not_read(gauge_stop_, line);
  if (!item.unread.empty()) {  // the simulator does not run it: neither does the workbench
    place(item);
    return;
  }
  try {
    // The key is the lower-case module name, not the path: once a module is loaded, further lines
    // of that name share it whatever path they are started with. The reference into the map stays
    // valid while other entries come and go.
    Module*& m = modules_->by_name[core::lower(line.module)];
    if (!m) {
      try {
        // "Module Gauge, x, y": a name with a space and no "!" is most likely two names.
        const bool two_names = line.gauge.empty() && line.module.find(' ') != std::string::npos;
        if (file_attributes(path) == INVALID_FILE_ATTRIBUTES)
          throw ModuleError(
              "no module " + core::file_stem(path) + ".gau in " + core::folder_of(path) +
              " (use --gauges DIR for another folder)" +
              (two_names ? "; is the \"!\" between the module and the gauge missing?" : ""));
        m = &bench_.load(path);
      } catch (...) {
        // The lookup above made a null entry. It is taken out again so that the map holds loaded
        // modules only, as detach() and unload() dereference what they find there. The next line
        // of this module tries the load afresh.
        modules_->by_name.erase(core::lower(line.module));
        throw;
      }
    }
    // A line without a gauge name skips this check and hands the empty name on to the workbench.
    if (!line.gauge.empty() && !m->gauge(line.gauge)) {
      std::string names;
      for (const auto* h : m->gauges) names += std::string(names.empty() ? "" : ", ") + h->name;
      // The simulator matches the names exactly; one that differs only in case is a near miss.
      std::string close;
      for (const auto* h : m->gauges)
        if (core::same_ignoring_case(h->name, line.gauge)) close = h->name;
      throw ModuleError("no gauge named " + core::quote(line.gauge) + " in " + m->name + ".gau" +
                        (close.empty() ? "; it holds " + names
                                       : "; did you mean " + core::quote(close) +
                                             "? (gauge names are matched exactly)"));
    }
    GaugeInstance& g = bench_.create(*m, line.gauge);
    auto root =
        modules_->pictures.get(*m, g.header->root[0]->bitmap_id,
                               g.header->root[0]->image_flags & gauge::image_flags::kTransparent,
                               "element 1 (StaticImage)");
    item.natural_width = root->width();
    item.natural_height = root->height();
    // Set before the gauge is started: if the start throws, the item keeps both its instance and
    // the problem, and place() still has the gauge's natural size to work with.
    item.instance = &g;
    bench_.start(g);
  } catch (const std::exception& e) { item.problem = e.what(); }
  place(item);
}

void Panel::reload(const std::string& module, const std::string& path) {
  detach(module);
  unload(module);
  restart(module, path);
}

void Panel::detach(const std::string& module) {
  std::string key = core::lower(module);
  // The pressed item is about to lose its instance, and later moves and the release would go
  // through that pointer.
  if (pressed_ && core::lower(pressed_->line.module) == key) pressed_ = nullptr;
  // The cached pictures belong to the loaded module, so they are dropped while its entry still
  // exists; unload() removes the entry. With several windows on one cache, each one's detach asks
  // for this before the single unload.
  if (auto it = modules_->by_name.find(key); it != modules_->by_name.end())
    modules_->pictures.forget(*it->second);
  for (auto& i : items_) {
    if (core::lower(i.line.module) != key) continue;
    PanelItem fresh;  // and a fresh renderer: the new module's pictures are others
    fresh.line = i.line;
    fresh.unread = i.unread;  // a line not read stays so
    // The fresh item no longer knows where its old picture was shown, so no single area could be
    // marked for repair; the whole canvas is laid anew instead.
    redraw_all_ = true;
    i = std::move(fresh);
  }
}

void Panel::unload(const std::string& module) {
  // A module that is not in the map is passed over, so this can be called for one that failed to
  // load earlier, or a second time.
  if (auto it = modules_->by_name.find(core::lower(module)); it != modules_->by_name.end()) {
    bench_.unload(*it->second);  // kills its gauges and forgets them
    modules_->by_name.erase(it);
  }
}

void Panel::restart(const std::string& module, const std::string& path) {
  std::string key = core::lower(module);
  for (auto& i : items_)
    if (core::lower(i.line.module) == key && !i.instance)  // a line not read is placed only
      start(i, path.empty() ? module_path(i.line.module) : path);
}

void Panel::read_up_to(int gauge_stop) {
  // Stored first, as start() below reads it for the lines whose state changes.
  gauge_stop_ = gauge_stop;
  for (auto& i : items_) {
    const std::string why = core::not_read(gauge_stop, i.line);
    // Both empty or both filled means that the line is read, or not read, as before: a running
    // gauge keeps running and only the reason is brought up to date. The code after this block
    // handles a line that changes sides.
    if (why.empty() == i.unread.empty()) {
      if (why != i.unread) i.drawn->shown = false;  // the number it names moved: drawn again
      i.unread = why;
      continue;
    }
    if (pressed_ == &i) pressed_ = nullptr;
    // Destroyed before the item is replaced, since the item holds the pointer by which this panel
    // reaches the instance.
    if (i.instance) bench_.destroy(*i.instance);
    PanelItem fresh;  // and a fresh renderer, as after a reload
    fresh.line = i.line;
    i = std::move(fresh);
    redraw_all_ = true;
    start(i, module_path(i.line.module));
  }
}

// Needs the instance and the natural size to be settled first, so start() calls it last. It sets
// the rectangle and nothing else; the next begin_render compares that with the place last drawn
// and repairs both.
void Panel::place(PanelItem& item) {
  // A gauge that is not there has no size of its own: a line without one gets the default.
  const int w = item.instance ? item.natural_width : kMissingSize;
  const int h = item.instance ? item.natural_height : kMissingSize;
  item.rect = core::place(item.line, w, h);
}

void Panel::erase(size_t index) {
  if (index >= items_.size()) return;
  pressed_ = nullptr;  // the items move
  if (items_[index].instance) bench_.destroy(*items_[index].instance);
  items_.erase(items_.begin() + long(index));
  redraw_all_ = true;  // what the gauge covered is laid anew
}

// An index past the end appends. The reference returned lasts until the items change again. No
// full redraw is asked for: the new item has not been shown, so the next render marks its own
// area.
PanelItem& Panel::insert(size_t index, const core::PanelGauge& line) {
  pressed_ = nullptr;
  PanelItem item;
  item.line = line;
  start(item, module_path(line.module));
  return *items_.insert(items_.begin() + long(std::min(index, items_.size())), std::move(item));
}

Panel::~Panel() {
  // A gauge that has faulted is not called again to be killed. The modules stay loaded, as other
  // windows may share them.
  for (auto& i : items_)
    if (i.instance && !i.instance->faulted()) bench_.kill(*i.instance);
}

void Panel::frame() {
  for (auto& i : items_)
    if (i.instance) bench_.frame(*i.instance);
}

void Panel::begin_render(core::Lighting lighting) {
  // Built at the first render and again when the size changes. The empty test also covers a failed
  // attempt, whose pictures were reset, so the next render tries again.
  if (base_.width != width_ || base_.height != height_ || base_.pixels.empty()) {
    try {
      base_ = core::Image(width_, height_, colour_);
      // The checker covers the whole base, and the stretched bitmap drawn over it leaves it
      // visible at see-through pixels. The plain colour therefore shows only on a panel without a
      // bitmap.
      if (background_.width > 0)
        for (int y = 0; y < height_; ++y)
          for (int x = 0; x < width_; ++x) base_.at(x, y) = see_through(x, y);
      canvas_ = base_;
    } catch (const std::bad_alloc&) {
      base_ = canvas_ = core::Image();
      throw core::InputError(config_name_ + ": the panel's " + std::to_string(width_) + " x " +
                             std::to_string(height_) + " pixels are more than can be drawn");
    }
    if (background_.width > 0) core::draw_over(base_, background_, 0, 0, width_, height_);
    redraw_all_ = true;
  }
  if (lighting != canvas_lighting_) redraw_all_ = true;
  canvas_lighting_ = lighting;

  // Each gauge whose picture changed is drawn and resized again, the gauges side by side on the
  // workers; the parts of the panel that such gauges cover (or covered) are then laid anew from
  // the background up.
  changed_.clear();
  redraws_.clear();
  std::vector<core::Area>& changed = changed_;
  for (auto& i : items_) {
    PanelItem::Drawn& d = *i.drawn;
    const core::PanelRect& r = i.rect;
    // The old place is marked here; clearing the flag makes the new place be marked too, as the
    // item then counts as newly shown.
    if (d.shown && (d.rect.x != r.x || d.rect.y != r.y || d.rect.width != r.width ||
                    d.rect.height != r.height)) {
      changed.push_back(area(d.rect));  // moved or resized: drawn whole at its new place
      d.shown = false;
    }
    d.rect = r;
    const bool was_shown = d.shown;
    // A faulted gauge is not shown, so its area is laid once without it. It gets no placeholder;
    // that is for items with no instance.
    bool shown = i.instance && !i.instance->faulted();
    if (!i.instance) {
      // A missing gauge's placeholder, made again only when its place changed.
      if (!d.shown || d.picture.width != r.width || d.picture.height != r.height) {
        d.picture = placeholder(i);
        d.shown = false;
      }
      shown = true;
    } else if (shown) {
      try {
        if (!i.scene) i.scene = std::make_shared<GaugeScene>(*i.instance, modules_->pictures);
        const core::Scene& scene = i.scene->update(*i.instance, lighting);
        if (!d.shown || !core::same_drawing(scene, d.scene)) {
          // The last two fields say whether the item was on the panel before and whether its
          // earlier picture can be compared with the new one. The scene is held by pointer and
          // belongs to the item's GaugeScene, so it must not be updated until the redraw is done.
          redraws_.push_back({&i, &scene, was_shown, d.shown});
          d.shown = false;  // until it is drawn whole
          continue;
        }
      } catch (const std::exception& e) {
        i.problem = e.what();
        i.instance->fault = e.what();
        shown = false;
      }
    }
    // Appearing and vanishing both mark the whole rectangle; a placeholder that stays as it was
    // marks nothing.
    if (shown != was_shown) changed.push_back(area(r));
    d.shown = shown;
  }
}

// Touches its own job and that job's item and nothing else of the panel, so calls with different
// numbers can run at once. Errors are kept as text in the job for end_render, which acts on them
// in the calling thread.
void Panel::redraw(size_t k) {
  Redraw& job = redraws_[k];
  PanelItem& i = *job.item;
  PanelItem::Drawn& d = *i.drawn;
  try {
    // The last picture becomes the one to compare with, and the older buffer is given to the
    // renderer to draw into.
    std::swap(d.picture, d.before);
    i.renderer->render(*job.scene, d.picture);
    d.scene = *job.scene;
    const bool resized = d.picture.width != i.rect.width || d.picture.height != i.rect.height;
    core::Area part = job.again ? core::changed_area(d.before, d.picture)
                                : core::Area{0, 0, d.picture.width, d.picture.height};
    // The partial resize below changes the existing resized picture in place. It needs one of the
    // right size, made from a picture of the same size as the new one; otherwise the whole is
    // resized.
    if (resized &&
        (!job.again || d.sized.width != i.rect.width || d.sized.height != i.rect.height ||
         d.before.width != d.picture.width || d.before.height != d.picture.height)) {
      d.resizer.resize(d.picture, i.rect.width, i.rect.height, d.sized);
      part = {0, 0, i.rect.width, i.rect.height};
    } else if (resized) {
      // From here the part is in pixels of the line's size, no longer in the gauge's own. Without
      // resizing the two are the same.
      part = d.resizer.resize_changed(d.picture, part, d.sized);
    }
    job.part = part;
  } catch (const std::bad_alloc&) {
    job.error = "too large to draw at " + std::to_string(i.rect.width) + " x " +
                std::to_string(i.rect.height);
  } catch (const std::exception& e) { job.error = e.what(); }
}

const core::Image& Panel::end_render() {
  std::vector<core::Area>& changed = changed_;
  for (Redraw& job : redraws_) {
    PanelItem& i = *job.item;
    const bool shown = job.error.empty();
    if (!shown) {
      i.problem = job.error;
      i.instance->fault = job.error;
    } else if (!job.part.empty()) {
      const core::Area& part = job.part;
      // From the item's pixels to the panel's: a part 2, 3, 10, 8 of a gauge at 100, 50 becomes
      // 102, 53, 110, 58.
      changed.push_back(
          {i.rect.x + part.x0, i.rect.y + part.y0, i.rect.x + part.x1, i.rect.y + part.y1});
    }
    if (shown != job.was_shown) changed.push_back(area(i.rect));
    // A failed redraw leaves the item hidden, so the area it covered is marked above and laid
    // without it.
    i.drawn->shown = shown;
  }
  // One area for the whole canvas replaces the list, so nothing is laid twice.
  if (redraw_all_) changed = {{0, 0, width_, height_}};
  redraw_all_ = false;

  redraws_.clear();
  changed_last_ = !changed.empty();
  int64_t pixels = 0;
  for (const core::Area& a : changed) pixels += int64_t(a.x1 - a.x0) * (a.y1 - a.y0);
  // In bands of rows, each band laying every changed part that crosses it.
  core::in_bands(0, height_, pixels, [&](int y0, int y1) {
    for (core::Area a : changed) {
      // Cut to the canvas and to this band. Gauges may reach past the panel's edges, and bands
      // that kept to their own rows do not write the same pixels.
      a = {std::max(a.x0, 0), std::max({a.y0, 0, y0}), std::min(a.x1, width_),
           std::min({a.y1, height_, y1})};
      if (a.empty()) continue;
      for (int y = a.y0; y < a.y1; ++y) {
        const size_t at = size_t(y) * width_ + a.x0;
        // The base goes down first: drawing a gauge over what the last render left would show the
        // old picture through its see-through pixels. Then the items follow in line order, so
        // later lines lie on top.
        std::copy_n(&base_.pixels[at], a.x1 - a.x0, &canvas_.pixels[at]);
      }
      for (const auto& i : items_) {
        const PanelItem::Drawn& d = *i.drawn;
        if (!d.shown || i.rect.width <= 0 || i.rect.height <= 0) continue;
        const bool resized = d.picture.width != i.rect.width || d.picture.height != i.rect.height;
        if (d.picture.width <= 0 || d.picture.height <= 0) continue;
        if (i.rect.x >= a.x1 || i.rect.y >= a.y1 || i.rect.x + i.rect.width <= a.x0 ||
            i.rect.y + i.rect.height <= a.y0)
          continue;
        core::draw_over(canvas_, resized ? d.sized : d.picture, i.rect.x, i.rect.y, a);
      }
    }
  });
  return canvas_;
}

const core::Image& Panel::render(core::Lighting lighting) {
  begin_render(lighting);
  if (!redraws_.empty()) core::workers().wake();  // helpers wake while the first is drawn
  core::workers().run(int(redraws_.size()), [&](int k) { redraw(size_t(k)); });
  return end_render();
}

std::vector<std::string> Panel::problems() const {
  std::vector<core::PanelProblem> all;
  for (const auto& n : notes_)
    if (!n.warning) all.push_back(n);
  for (const auto& i : items_) {
    // The item's own problem comes first; an instance that faulted while running, with no problem
    // recorded, gives its fault.
    std::string why = !i.problem.empty()                    ? i.problem
                      : i.instance && i.instance->faulted() ? i.instance->fault
                                                            : "";
    if (why.empty()) continue;
    std::string key = i.line.key;
    if (!i.line.parameters.empty()) key += " (parameters " + core::quote(i.line.parameters) + ")";
    all.push_back({i.line.line, key + ": " + why});
  }
  // Stable, so entries of the same line keep their order: the window's notes before the gauges.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  std::vector<std::string> out;
  for (const auto& p : all) out.push_back(core::format_problem(config_name_, p));
  return out;
}

std::vector<std::string> Panel::warnings() const {
  std::vector<std::string> out;
  for (const auto& n : notes_)
    if (n.warning) out.push_back(core::format_problem(config_name_, n));
  return out;
}

PanelItem* Panel::item_at(int x, int y) {
  // Backwards, since the last item is drawn on top. Items without an instance are passed over, so
  // a press on a placeholder reaches a gauge beneath it.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    const auto& r = it->rect;
    if (it->instance && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
      return &*it;
  }
  return nullptr;
}

void Panel::gauge_point(const PanelItem& i, int x, int y, int& gx, int& gy) const {
  // Scales the pixel's centre: for a gauge 200 wide drawn 100 wide at x = 50, panel x 60 gives
  // 10.5 * 2 = 21. Rounding down matters when a drag leaves the gauge: at equal sizes, x = 49
  // gives -0.5 and so -1, where a plain cast would give 0, a pixel inside it.
  gx = int(std::floor((x - i.rect.x + 0.5) * i.natural_width / i.rect.width));
  gy = int(std::floor((y - i.rect.y + 0.5) * i.natural_height / i.rect.height));
}

void Panel::press(int x, int y) {
  pressed_ = item_at(x, y);
  if (!pressed_) return;
  int gx, gy;
  gauge_point(*pressed_, x, y, gx, gy);
  bench_.press(*pressed_->instance, gx, gy);
}

void Panel::move(int x, int y) {
  if (!pressed_) return;
  int gx, gy;
  gauge_point(*pressed_, x, y, gx, gy);
  bench_.move(*pressed_->instance, gx, gy);
}

void Panel::release() {
  if (pressed_) bench_.release(*pressed_->instance);
  pressed_ = nullptr;
}

namespace {

std::vector<core::PanelWindow> windows_of(const core::PanelConfig& config,
                                          std::span<const size_t> windows) {
  std::vector<core::PanelWindow> out;
  // An index outside the configuration's windows throws here, before any panel is made.
  for (size_t i : windows) out.push_back(config.windows.at(i));
  return out;
}

}  // namespace

PanelSet::PanelSet(Workbench& bench, const core::PanelConfig& config,
                   std::span<const size_t> windows, const std::string& panel_dir,
                   const std::string& gauges_dir)
    : PanelSet(bench, windows_of(config, windows), config.name, panel_dir, gauges_dir) {}

PanelSet::PanelSet(Workbench& bench, std::vector<core::PanelWindow> windows,
                   const std::string& config_name, const std::string& panel_dir,
                   const std::string& gauges_dir)
    : windows_(std::move(windows)) {
  for (const auto& w : windows_)
    panels_.push_back(
        std::make_unique<Panel>(bench, w, config_name, panel_dir, gauges_dir, modules_));
}

int PanelSet::gauge_lines() const {
  int n = 0;
  for (const auto& p : panels_) n += int(p->items().size());
  return n;
}

void PanelSet::render(core::Lighting lighting, const std::vector<bool>& which) {
  std::vector<std::pair<size_t, size_t>> jobs;  // window, its redraw
  std::vector<size_t> drawn;
  for (size_t w = 0; w < panels_.size(); ++w) {
    // Windows beyond the end of the list are drawn, so an empty list draws all of them.
    if (w < which.size() && !which[w]) continue;
    drawn.push_back(w);
    panels_[w]->begin_render(lighting);
    for (size_t k = 0; k < panels_[w]->redraws(); ++k) jobs.emplace_back(w, k);
  }
  if (!jobs.empty()) core::workers().wake();
  // The redraws of all chosen windows form one list, so a window with many changed gauges shares
  // the workers with the others. Each window's end_render waits until this run is over, as it
  // reads the finished jobs.
  core::workers().run(int(jobs.size()), [&](int k) {
    panels_[jobs[size_t(k)].first]->redraw(jobs[size_t(k)].second);
  });
  for (size_t w : drawn) panels_[w]->end_render();  // each laid anew in bands on the workers
}

void PanelSet::frame() {
  for (auto& p : panels_) p->frame();
}

void PanelSet::reload(const std::string& module, const std::string& path) {
  for (auto& p : panels_) p->detach(module);
  // One call is enough, because the panels share the module map and the workbench. It has to come
  // after every detach, as an item elsewhere could otherwise keep a pointer to a gauge that is
  // gone.
  if (!panels_.empty()) panels_.front()->unload(module);
  for (auto& p : panels_) p->restart(module, path);
}

std::vector<std::string> PanelSet::problems() const {
  std::vector<std::string> out;
  for (const auto& p : panels_)
    for (auto& line : p->problems()) out.push_back(std::move(line));
  return out;
}

std::vector<std::string> PanelSet::warnings() const {
  std::vector<std::string> out;
  for (const auto& p : panels_)
    for (auto& line : p->warnings()) out.push_back(std::move(line));
  return out;
}

}  // namespace host
