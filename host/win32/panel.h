// A panel window as the simulator lays it out: every gauge line of the window an instance of
// its module's gauge, scaled from its background's size to the place the line gives it.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/core/compose.h"
#include "host/core/panel_config.h"
#include "host/core/render.h"
#include "host/win32/scene.h"
#include "host/win32/workbench.h"

namespace host {

struct PanelItem {
  core::PanelGauge line;
  GaugeInstance* instance = nullptr;  // null when the line's gauge could not be had
  core::PanelRect rect{};
  int natural_width = 0, natural_height = 0;  // the gauge's background
  std::string problem;                        // why it is missing or stopped
  // Why the simulator does not read the line (numbered after a gap): not run, drawn as a
  // placeholder. Empty for a line it reads.
  std::string unread;
  std::shared_ptr<core::Renderer> renderer = std::make_shared<core::Renderer>();
  std::shared_ptr<GaugeScene> scene;  // made at the first drawing of the instance
  // What was drawn last, kept so that an unchanged gauge is neither drawn nor resized again
  // (and a changed one resized only where its picture changed): its scene, its picture and the
  // one before, that picture at the line's size, and the resizer's tables.
  struct Drawn {
    bool shown = false;      // on the panel in the last render
    core::PanelRect rect{};  // where
    core::Scene scene;
    core::Image picture, before, sized;
    core::Resizer resizer;
  };
  std::shared_ptr<Drawn> drawn = std::make_shared<Drawn>();
};

// The size a missing gauge is drawn at when its line gives none (its own size is unknown).
inline constexpr int kMissingSize = 100;

// A gauge that is not there, at its place and size: hatched red with its line's key and its
// module!gauge, so that it can be found and moved; a line the simulator does not read, outlined
// in amber with why.
core::Image placeholder(const PanelItem& item);

// The modules the windows of one panel file have loaded, by lower-case name, and their bitmaps:
// one load of each for all of them, as the simulator loads them for an aircraft.
struct LoadedModules {
  std::map<std::string, Module*> by_name;
  PictureCache pictures;
};

class Panel {
 public:
  // Loads every module the window names from `gauges_dir` (once each: lines of one module share
  // it, as in the simulator, and so do the windows that share `modules`) and starts an instance
  // per gauge line. A line whose module or gauge is missing or faulty is kept with its problem;
  // the rest of the panel runs.
  Panel(Workbench& bench, const core::PanelWindow& window, const std::string& config_name,
        const std::string& panel_dir, const std::string& gauges_dir,
        std::shared_ptr<LoadedModules> modules = std::make_shared<LoadedModules>());
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  void frame();  // one frame of every running gauge
  // The panel drawn after the last frame; valid until the next render. Only the gauges whose
  // pictures changed are drawn again.
  const core::Image& render(core::Lighting lighting);
  // The render in its steps, for windows drawn together: which gauges are drawn again; each of
  // them drawn (on any thread, one gauge a call); the panel laid anew where they changed.
  void begin_render(core::Lighting lighting);
  size_t redraws() const { return redraws_.size(); }
  void redraw(size_t k);
  const core::Image& end_render();
  const core::Image& picture() const { return canvas_; }  // the last render
  bool changed() const { return changed_last_; }          // the last render changed the picture
  int width() const { return width_; }
  int height() const { return height_; }

  // One line per problem, in line order: those of the window's lines in the panel file, the
  // background's, and those of the gauges ("panel.cfg:12: gauge00: ...").
  std::vector<std::string> problems() const;
  // The window's warnings ("panel.cfg:7: warning: ..."): lines ignored, the panel drawn anyway.
  std::vector<std::string> warnings() const;
  std::vector<PanelItem>& items() { return items_; }
  const std::vector<PanelItem>& items() const { return items_; }

  // The left button at panel pixels: the topmost gauge under the press gets it, at its own
  // pixels; moves and the release go to the gauge that was pressed.
  void press(int x, int y);
  void move(int x, int y);
  void release();
  PanelItem* item_at(int x, int y);
  // The gauge pixel of the item under panel pixel (x, y).
  void gauge_point(const PanelItem& item, int x, int y, int& gx, int& gy) const;

  // Layout edits while the panel runs: an item's rectangle from its line again, after its
  // place or size changed; an item taken out, its gauge destroyed; a line put in at `index`,
  // its gauge started (its module loaded from the gauges folder unless the panel has it).
  void place(PanelItem& item);
  void erase(size_t index);
  PanelItem& insert(size_t index, const core::PanelGauge& line);
  // The lines numbered from `gauge_stop` on (-1: none) made not read, their gauges destroyed;
  // the others run, started where they were not.
  void read_up_to(int gauge_stop);

  // Hot reload: kills the gauges of the named module, unloads it, loads `path` in its place (its
  // file in the gauges folder when empty) and starts its gauges again on the same variables.
  // Lines whose module could not be had before get another chance.
  void reload(const std::string& module, const std::string& path = "");
  // The reload in its steps, for windows that share their modules: every window lets go of the
  // module's gauges, one unloads it, and every window starts them again.
  void detach(const std::string& module);
  void unload(const std::string& module);
  void restart(const std::string& module, const std::string& path = "");
  const std::string& section() const { return section_; }

 private:
  void start(PanelItem& item, const std::string& path);      // the line's module loaded from `path`
  std::string module_path(const std::string& module) const;  // its file in the gauges folder

  Workbench& bench_;
  std::string config_name_;
  std::string gauges_dir_;
  int gauge_stop_ = -1;  // the first gauge number missing: the lines after it are not read
  std::vector<PanelItem> items_;
  std::string section_;
  std::shared_ptr<LoadedModules> modules_;
  core::Image background_;  // see-through where it is pure black
  core::Pixel colour_ = 0;  // background_color=, or the workbench's
  core::Image base_;        // the panel's colour and its background, at the panel's size
  core::Image canvas_;      // the last render
  core::Lighting canvas_lighting_{};
  bool redraw_all_ = true;  // the last render is no base for the next
  struct Redraw {
    PanelItem* item;
    const core::Scene* scene;
    bool was_shown, again;
    core::Area part{};
    std::string error;  // why it could not be drawn
  };
  std::vector<Redraw> redraws_;      // of the render under way
  std::vector<core::Area> changed_;  // its parts of the panel to lay anew
  bool changed_last_ = true;
  std::vector<core::PanelProblem> notes_;  // of the window's lines and its background
  int width_ = 0, height_ = 0;
  PanelItem* pressed_ = nullptr;
};

// Windows of one panel file on one workbench, with one load of each module for all of them.
class PanelSet {
 public:
  // `windows`: indices in config.windows, in the order they are drawn (the first at the bottom).
  PanelSet(Workbench& bench, const core::PanelConfig& config, std::span<const size_t> windows,
           const std::string& panel_dir, const std::string& gauges_dir);
  PanelSet(Workbench& bench, std::vector<core::PanelWindow> windows, const std::string& config_name,
           const std::string& panel_dir, const std::string& gauges_dir);

  size_t size() const { return panels_.size(); }
  Panel& operator[](size_t i) { return *panels_[i]; }
  const Panel& operator[](size_t i) const { return *panels_[i]; }
  const core::PanelWindow& window(size_t i) const { return windows_[i]; }
  int gauge_lines() const;  // of every window

  void frame();  // one frame of every running gauge of every window
  // Every window drawn (or those that `which` marks), their changed gauges side by side on the
  // workers; each window's picture is then its Panel::picture().
  void render(core::Lighting lighting, const std::vector<bool>& which = {});
  // A module reloaded for every window that has its gauges (see Panel::reload).
  void reload(const std::string& module, const std::string& path = "");
  // Every window's, in window order.
  std::vector<std::string> problems() const;
  std::vector<std::string> warnings() const;

 private:
  std::shared_ptr<LoadedModules> modules_ = std::make_shared<LoadedModules>();
  std::vector<core::PanelWindow> windows_;
  std::vector<std::unique_ptr<Panel>> panels_;
};

}  // namespace host
