#include "host/core/panel_edit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "host/core/paths.h"
#include "host/core/text.h"
#include "host/core/variables.h"

namespace core {

namespace {

// Where a comment starts, as the reader of panel files sees it.
size_t comment_start(std::string_view line) { return std::min(line.find("//"), line.find(';')); }

// The text's lines, each with its line end ("\n" or "\r\n"; the last may have none).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

std::string_view without_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A field of a gauge line's value: the blanks before its text, its text, the blanks after.
struct Field {
  std::string before, text, after;
};

std::vector<Field> fields_of(std::string_view value) {
  std::vector<Field> out;
  for (size_t start = 0;;) {
    // The parameters, the sixth field, hold the rest of the value, commas and all.
    size_t end = out.size() < 5 ? value.find(',', start) : std::string_view::npos;
    std::string_view raw = value.substr(start, end == std::string_view::npos ? end : end - start);
    std::string_view text = trim(raw);
    size_t lead = text.empty() ? raw.size() : size_t(text.data() - raw.data());
    out.push_back({std::string(raw.substr(0, lead)), std::string(text),
                   std::string(raw.substr(lead + text.size()))});
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool same_place(const PanelGauge& a, const PanelGauge& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && (!a.width || a.height == b.height);
}

// The same line once written (a key is given to a new line only when it is written).
bool same_gauge(const PanelGauge& a, const PanelGauge& b) {
  return same_place(a, b) && a.module == b.module && a.gauge == b.gauge &&
         a.parameters == b.parameters;
}

// A gauge line with the numbers of `now`: every other byte of it as it was.
std::string rewritten(std::string_view line, const PanelGauge& now) {
  size_t cut = std::min(comment_start(line), line.size());
  size_t eq = line.find('=');
  std::string_view value = line.substr(eq + 1, cut - eq - 1);
  std::vector<Field> fields = fields_of(value);
  std::optional<int> numbers[4] = {now.x, now.y, now.width, now.width ? now.height : std::nullopt};
  size_t wanted = 3;
  while (wanted < 5 && numbers[wanted - 1]) ++wanted;
  if (fields.size() > 5) wanted = fields.size();  // parameters keep the size before them
  // Blanks that ended the value end it still, after a field added or taken away.
  std::string tail = fields.back().after;
  fields.back().after.clear();
  fields.resize(std::max(fields.size(), wanted), Field{" ", "", ""});
  fields.resize(wanted);
  for (size_t i = 1; i < 5 && i < fields.size(); ++i)
    if (numbers[i - 1]) fields[i].text = std::to_string(*numbers[i - 1]);
  fields.back().after += tail;
  std::string out(line.substr(0, eq + 1));
  for (size_t i = 0; i < fields.size(); ++i)
    out += (i ? "," : "") + fields[i].before + fields[i].text + fields[i].after;
  return out + std::string(line.substr(cut));
}

// The line with its key made `key`: every other byte as it was.
std::string with_key(std::string_view line, std::string_view key) {
  size_t eq = line.find('=');
  std::string_view written = trim(line.substr(0, eq));
  size_t at = size_t(written.data() - line.data());
  return std::string(line.substr(0, at)) + std::string(key) +
         std::string(line.substr(at + written.size()));
}

const PanelWindow* window_named(const PanelConfig& config, std::string_view section) {
  for (const auto& w : config.windows)
    if (lower(w.section) == lower(section)) return &w;
  return nullptr;
}

}  // namespace

std::string gauge_value(const PanelGauge& g) {
  std::string out = g.module + (g.gauge.empty() ? "" : "!" + g.gauge) + ", " + std::to_string(g.x) +
                    ", " + std::to_string(g.y);
  if (g.width) out += ", " + std::to_string(*g.width);
  if (g.width && g.height) out += ", " + std::to_string(*g.height);
  if (g.width && g.height && !g.parameters.empty()) out += ", " + g.parameters;
  return out;
}

std::string rewrite_panel_text(std::string_view text, std::string_view section,
                               std::span<const PanelGauge> gauges) {
  PanelConfig config = parse_panel_config(text, "panel");
  const PanelWindow* window = window_named(config, section);
  if (!window) throw InputError("the panel file has no window [" + std::string(section) + "]");
  std::vector<std::string_view> lines = lines_of(text);
  std::string end = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  std::map<int, const PanelGauge*> written;  // the section's gauge lines, by line
  for (const auto& g : window->gauges) written[g.line] = &g;
  // The section: from its header to the line before the next section's.
  int header = 0, last = int(lines.size());
  for (int n = 1; n <= int(lines.size()); ++n) {
    std::string_view l = trim(without_end(lines[n - 1]));
    l = trim(l.substr(0, std::min(comment_start(l), l.size())));
    if (l.empty() || l.front() != '[' || l.back() != ']') continue;
    if (header) {
      last = n - 1;
      break;
    }
    if (lower(trim(l.substr(1, l.size() - 2))) == lower(section)) header = n;
  }
  while (last > header && trim(without_end(lines[last - 1])).empty()) --last;
  int last_gauge = written.empty() ? last : written.rbegin()->first;

  std::map<int, const PanelGauge*> kept;  // line: what it becomes
  std::set<std::string> keys;
  for (const auto& g : gauges)
    if (auto it = written.find(g.line); g.line > 0 && it != written.end()) {
      kept[g.line] = &g;
      keys.insert(lower(g.key.empty() ? it->second->key : g.key));
    }
  // Each new line's place: after the line of the gauge before it, else before the first
  // gauge line kept, else after the section's last gauge line.
  int first_kept = kept.empty() ? 0 : kept.begin()->first;
  std::multimap<int, std::string> added;  // after line: the new line, in order
  int anchor = first_kept ? first_kept - 1 : last_gauge;
  for (const auto& g : gauges) {
    if (g.line > 0 && kept.count(g.line)) {
      anchor = g.line;
      continue;
    }
    std::string key = g.key;
    if (key.empty() || keys.count(lower(key)))
      key = next_gauge_key(std::vector<std::string>(keys.begin(), keys.end()));
    keys.insert(lower(key));
    added.emplace(anchor, key + "=" + gauge_value(g));
  }

  std::string out;
  auto add_after = [&](int n) {
    auto [from, to] = added.equal_range(n);
    for (auto it = from; it != to; ++it) {
      if (!out.empty() && out.back() != '\n') out += end;
      out += it->second + end;
    }
  };
  add_after(0);
  for (int n = 1; n <= int(lines.size()); ++n) {
    std::string_view line = lines[n - 1];
    auto was = written.find(n);
    if (was == written.end()) {
      out += line;
    } else if (auto now = kept.find(n); now != kept.end()) {
      std::string_view body = without_end(line);
      const PanelGauge& g = *now->second;
      std::string redone = same_place(*was->second, g) ? std::string(body) : rewritten(body, g);
      if (!g.key.empty() && g.key != was->second->key) redone = with_key(redone, g.key);
      out += redone + std::string(line.substr(body.size()));
    }
    add_after(n);
  }
  return out;
}

std::string set_window_pos(std::string_view text, std::string_view section, double x, double y,
                           bool add) {
  PanelConfig config = parse_panel_config(text, "panel");
  const PanelWindow* window = window_named(config, section);
  if (!window) throw InputError("the panel file has no window " + section_label(section));
  if (!window->window_pos_line && !add)
    throw InputError(section_label(section) + " has no window_pos= line");
  const std::string value = printf_text("%.3f,%.3f", x, y);
  std::vector<std::string_view> lines = lines_of(text);
  std::string out;
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string_view line = lines[n - 1];
    if (int(n) == window->window_pos_line) {
      // The value between "=" and its comment or end, its blanks kept.
      std::string_view body = without_end(line);
      size_t eq = body.find('=') + 1;
      size_t end = std::min(comment_start(body), body.size());
      while (end > eq && (body[end - 1] == ' ' || body[end - 1] == '\t')) --end;
      size_t start = eq;
      while (start < end && (body[start] == ' ' || body[start] == '\t')) ++start;
      out.append(line.substr(0, start)).append(value).append(line.substr(end));
      continue;
    }
    out.append(line);
    if (int(n) == window->line && !window->window_pos_line) {
      std::string end = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
      if (!line.ends_with('\n')) out += end;
      out += "window_pos=" + value + end;
    }
  }
  return out;
}

PanelDocument::PanelDocument(std::string text, std::string section, std::string name)
    : saved_(std::move(text)), name_(std::move(name)) {
  PanelConfig config = parse_panel_config(saved_, name_);
  const PanelWindow* window = window_named(config, section);
  if (!window) throw InputError(name_ + ": no window [" + section + "]");
  section_ = window->section;
  unheld_ = window->unheld_gauge_numbers;
  for (const auto& g : window->gauges) {
    int id = next_id_++;
    now_.push_back({id, g});
    base_.push_back({id, g.line});
  }
  written_.emplace_back(now_, saved_);
}

int PanelDocument::line_of(int id) const {
  for (const auto& b : base_)
    if (b.id == id) return b.line;
  return 0;
}

std::vector<PanelGauge> PanelDocument::with_lines(const std::vector<Entry>& entries) const {
  std::vector<PanelGauge> out;
  for (const auto& e : entries) {
    out.push_back(e.gauge);
    out.back().line = line_of(e.id);
  }
  return out;
}

std::vector<PanelGauge> PanelDocument::gauges() const { return with_lines(now_); }

std::vector<int> PanelDocument::ids() const {
  std::vector<int> out;
  for (const auto& e : now_) out.push_back(e.id);
  return out;
}

bool PanelDocument::same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
    return x.id == y.id && x.gauge.key == y.gauge.key && same_gauge(x.gauge, y.gauge);
  });
}

void PanelDocument::step(std::vector<Entry> next) {
  if (same(next, now_)) return;
  undo_.push_back({std::move(now_), place_});
  now_ = std::move(next);
  redo_.clear();
}

void PanelDocument::move_window(Place place) {
  if (place == place_) return;
  undo_.push_back({now_, place_});
  place_ = place;
  redo_.clear();
}

void PanelDocument::change(size_t index, const PanelGauge& gauge) {
  if (index >= now_.size()) return;
  std::vector<Entry> next = now_;
  next[index].gauge = gauge;
  step(std::move(next));
}

std::string PanelDocument::remove(size_t index) {
  if (index >= now_.size()) return "";
  std::vector<Entry> next = now_;
  const int removed = gauge_number(next[index].gauge.key);
  next.erase(next.begin() + long(index));
  // The simulator stops at the first missing number: the lines numbered after the one removed
  // move down by one, so that no gap opens. A line the document does not hold (malformed or a
  // repeated key) cannot be renumbered with them, nor take the place of the one removed.
  for (int n : unheld_)
    if (n >= removed)
      throw InputError(printf_text("gauge%02d", n) +
                       " is malformed or repeated: mend or remove "
                       "it in the file first, so that the lines after " +
                       printf_text("gauge%02d", removed) + " can be numbered down");
  std::map<int, std::pair<std::string, std::string>> moved;  // by number: the key, and its new one
  for (Entry& e : next)
    if (int n = gauge_number(e.gauge.key); n > removed) {
      std::string was = e.gauge.key;
      e.gauge.key = renumbered_key(e.gauge.key, n - 1);
      moved[n] = {was, e.gauge.key};
    }
  step(std::move(next));
  if (moved.empty()) return "";
  const auto& first = moved.begin()->second;
  const auto& last = moved.rbegin()->second;
  if (moved.size() == 1) return first.first + " renumbered " + first.second;
  return first.first + " to " + last.first + " renumbered " + first.second + " to " + last.second;
}

void PanelDocument::insert(size_t index, PanelGauge gauge) {
  std::vector<Entry> next = now_;
  gauge.line = 0;
  next.insert(next.begin() + long(std::min(index, next.size())), {next_id_++, std::move(gauge)});
  step(std::move(next));
}

void PanelDocument::adopt(std::string_view text) {
  PanelConfig config = parse_panel_config(text, name_);
  const PanelWindow* window = window_named(config, section_);
  if (!window) throw InputError(name_ + ": no window [" + section_ + "]");
  std::vector<Entry> next;
  std::set<int> taken;
  for (PanelGauge g : window->gauges) {
    // The line it stands for names the same gauge with the same parameters: under the same key,
    // else the first such line left (a line numbered down after a removal).
    auto same_line = [&](const Entry& e) {
      return !taken.count(e.id) && e.gauge.module == g.module && e.gauge.gauge == g.gauge &&
             e.gauge.parameters == g.parameters;
    };
    auto it = std::find_if(now_.begin(), now_.end(), [&](const Entry& e) {
      return same_line(e) && lower(e.gauge.key) == lower(g.key);
    });
    if (it == now_.end()) it = std::find_if(now_.begin(), now_.end(), same_line);
    int id = it == now_.end() ? next_id_++ : it->id;
    taken.insert(id);
    g.line = 0;
    next.push_back({id, std::move(g)});
  }
  step(std::move(next));
}

bool PanelDocument::undo() {
  if (undo_.empty()) return false;
  redo_.push_back({std::move(now_), place_});
  now_ = std::move(undo_.back().gauges);
  place_ = undo_.back().place;
  undo_.pop_back();
  return true;
}

bool PanelDocument::redo() {
  if (redo_.empty()) return false;
  undo_.push_back({std::move(now_), place_});
  now_ = std::move(redo_.back().gauges);
  place_ = redo_.back().place;
  redo_.pop_back();
  return true;
}

std::string PanelDocument::text() const {
  // Back at what a text was written for, that text: a line removed and brought back by undo
  // returns to its own place among the other lines.
  for (auto it = written_.rbegin(); it != written_.rend(); ++it)
    if (same(it->first, now_)) return it->second;
  return rewrite_panel_text(saved_, section_, with_lines(now_));
}

void PanelDocument::saved() {
  std::string text = this->text();
  PanelConfig config = parse_panel_config(text, name_);
  const PanelWindow* window = window_named(config, section_);
  saved_ = std::move(text);
  base_.clear();
  if (!window) return;
  unheld_ = window->unheld_gauge_numbers;
  // The lines written are the gauges now, in order; keys given to new lines are theirs now, in
  // the steps of undo and redo too.
  for (size_t i = 0; i < now_.size() && i < window->gauges.size(); ++i) {
    base_.push_back({now_[i].id, window->gauges[i].line});
    if (now_[i].gauge.key == window->gauges[i].key) continue;
    for (auto* steps : {&undo_, &redo_})
      for (auto& s : *steps)
        for (auto& e : s.gauges)
          if (e.id == now_[i].id && e.gauge.key == now_[i].gauge.key)
            e.gauge.key = window->gauges[i].key;
    now_[i].gauge.key = window->gauges[i].key;
  }
  written_.emplace_back(now_, saved_);
}

SnapResult snap_move(PanelRect m, std::span<const PanelRect> others, int grid, int reach) {
  SnapResult out{m, {}, {}};
  // The nearest edge of a neighbour to either of the moving rectangle's two edges.
  auto nearest = [&](int low, int size, auto edges) -> std::optional<std::pair<int, int>> {
    std::optional<std::pair<int, int>> best;  // shift, edge
    for (const auto& o : others) {
      auto [a, b] = edges(o);
      for (int edge : {a, b})
        for (int mine : {low, low + size}) {
          int d = edge - mine;
          if (std::abs(d) <= reach && (!best || std::abs(d) < std::abs(best->first)))
            best = {{d, edge}};
        }
    }
    return best;
  };
  auto grid_shift = [&](int v) {
    return grid > 0 ? int(std::lround(double(v) / grid)) * grid - v : 0;
  };
  auto columns = [](const PanelRect& o) { return std::pair{o.x, o.x + o.width}; };
  auto rows = [](const PanelRect& o) { return std::pair{o.y, o.y + o.height}; };
  if (auto x = nearest(m.x, m.width, columns)) {
    out.rect.x += x->first;
    out.guide_x = x->second;
  } else {
    out.rect.x += grid_shift(m.x);
  }
  if (auto y = nearest(m.y, m.height, rows)) {
    out.rect.y += y->first;
    out.guide_y = y->second;
  } else {
    out.rect.y += grid_shift(m.y);
  }
  return out;
}

Gaps gaps_to_neighbours(PanelRect r, std::span<const PanelRect> others) {
  Gaps g;
  auto closer = [](std::optional<int>& slot, int gap) {
    if (!slot || gap < *slot) slot = gap;
  };
  for (const auto& o : others) {
    bool across_rows = o.y < r.y + r.height && o.y + o.height > r.y;
    bool across_columns = o.x < r.x + r.width && o.x + o.width > r.x;
    if (across_rows && o.x + o.width <= r.x) closer(g.left, r.x - (o.x + o.width));
    if (across_rows && o.x >= r.x + r.width) closer(g.right, o.x - (r.x + r.width));
    if (across_columns && o.y + o.height <= r.y) closer(g.above, r.y - (o.y + o.height));
    if (across_columns && o.y >= r.y + r.height) closer(g.below, o.y - (r.y + r.height));
  }
  return g;
}

PanelRect resize_by_corner(PanelRect s, int corner, int dx, int dy, double ratio) {
  bool left = corner == 0 || corner == 3, top = corner == 0 || corner == 1;
  double w = s.width + (left ? -dx : dx), h = s.height + (top ? -dy : dy);
  if (ratio > 0) {
    // The side that changed more, relative to its length, decides the other.
    if (std::abs(w / s.width - 1) >= std::abs(h / s.height - 1))
      h = w / ratio;
    else
      w = h * ratio;
  }
  int width = int(std::clamp(std::lround(w), 1L, long(kMaxSize)));
  int height = int(std::clamp(std::lround(h), 1L, long(kMaxSize)));
  return {left ? s.x + s.width - width : s.x, top ? s.y + s.height - height : s.y, width, height};
}

}  // namespace core
