// From a gauge instance's records and its module's bitmaps to the portable scene the renderer
// draws.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "host/core/render.h"
#include "host/win32/workbench.h"

namespace host {

// The decoded, prepared pictures of modules' bitmaps, each decoded once.
class PictureCache {
 public:
  // Bitmap `id` of the module; `element` names the element for the error, which is a
  // ModuleError naming the module, the element and the id.
  std::shared_ptr<const core::Picture> get(const Module& module, uint32_t id, bool transparent,
                                           const std::string& element);
  void forget(const Module& module);  // before the module is unloaded

 private:
  std::map<std::tuple<HMODULE, uint32_t, bool>, std::shared_ptr<const core::Picture>> pictures_;
};

// The scene of one instance: what its records fix (pictures, calibration rows, where each
// element is) built once, and per frame only what the frame changes (the callbacks' results,
// the image flags) filled in.
class GaugeScene {
 public:
  // Throws ModuleError naming the element and the bitmap for a bitmap that cannot be had.
  GaugeScene(const GaugeInstance& gauge, PictureCache& pictures);
  // The scene after the instance's last frame.
  const core::Scene& update(const GaugeInstance& gauge, core::Lighting lighting);

 private:
  core::Scene scene_;
};

// The instance as the renderer draws it after its last frame, built afresh.
core::Scene make_scene(const GaugeInstance& gauge, PictureCache& pictures, core::Lighting lighting);

// Every frame the instance needs before its picture is what its variables say.
void settle(Workbench& bench, GaugeInstance& gauge);

}  // namespace host
