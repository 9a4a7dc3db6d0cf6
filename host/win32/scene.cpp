/*
 * Turns a gauge instance's element records into the renderer's scene. PictureCache decodes a
 * module bitmap on first request and then shares it, so scenes can use the same picture.
 * GaugeScene's constructor fills the part that stays fixed, and update overwrites flags, results
 * and axes by element index. make_scene does both for a single use.
 */
#include "host/win32/scene.h"

#include <algorithm>
#include <cstdio>

#include "host/core/dib.h"

namespace host {

std::shared_ptr<const core::Picture> PictureCache::get(const Module& m, uint32_t id,
                                                       bool transparent,
                                                       const std::string& element) {
  // Transparency is part of the key because the picture is prepared with it: one bitmap used both
  // ways gives two entries.
  auto key = std::tuple(m.handle, id, transparent);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  char where[96];
  std::snprintf(where, sizeof where, ": %s: bitmap 0x%x: ", element.c_str(), unsigned(id));
  std::optional<core::DibResult> dib = module_bitmap(m, id);
  // An empty optional means the module has no such bitmap; a result that tests false carries its
  // own decoding error. Both throw before the emplace, so a failure is not cached.
  if (!dib) throw ModuleError(m.path + where + "no such bitmap in the module");
  if (!*dib) throw ModuleError(m.path + where + dib->error);
  auto picture = std::make_shared<const core::Picture>(std::move(dib->image), transparent);
  pictures_.emplace(key, picture);
  return picture;
}

void PictureCache::forget(const Module& m) {
  // Scenes that still share a picture keep it alive; only the cache's reference goes.
  std::erase_if(pictures_, [&](const auto& p) { return std::get<0>(p.first) == m.handle; });
}

GaugeScene::GaugeScene(const GaugeInstance& g, PictureCache& pictures) {
  for (size_t i = 0; i < g.elements.size(); ++i) {
    const gauge::ElementHeader* h = g.elements[i].element;
    char label[48];
    std::snprintf(label, sizeof label, "element %u (%s)", unsigned(i + 1), kind_name(h->kind));
    const bool transparent = h->image_flags & gauge::image_flags::kTransparent;
    core::Element e;
    e.kind = h->kind;
    e.position = {h->position.x, h->position.y};
    e.offset = {h->offset.x, h->offset.y};
    // Pictures have consecutive ids: bitmap_id 0x10 with a count of 3 loads 0x10, 0x11 and 0x12. A
    // count of 0 still loads bitmap_id itself.
    for (uint32_t k = 0, n = std::max(picture_count(h), 1u); k < n; ++k)
      e.pictures.push_back(pictures.get(*g.module, h->bitmap_id + k, transparent, label));
    e.calibration = calibration_marks(h);
    scene_.elements.push_back(std::move(e));
  }
}

// The axis of the renderer's element that each binding slot drives, by slot; none for the
// value, which is the element's result.
constexpr core::Axis core::Element::*kSlotAxes[] = {nullptr, &core::Element::h, &core::Element::v,
                                                    &core::Element::rotation};
// kSlotAxes is indexed by slot number, so renumbering the slots must break the build here.
static_assert(size_t(gauge::Slot::Horizontal) == 1 && size_t(gauge::Slot::Vertical) == 2 &&
              size_t(gauge::Slot::Rotation) == 3);

// Needs the instance the scene was built from, since elements are matched by index. The returned
// reference is to the scene's own storage, which the next update overwrites.
const core::Scene& GaugeScene::update(const GaugeInstance& g, core::Lighting lighting) {
  scene_.lighting = lighting;
  for (size_t i = 0; i < g.elements.size(); ++i) {
    const ElementState& s = g.elements[i];
    core::Element& e = scene_.elements[i];
    e.flags = s.element->image_flags;
    e.result = s.results.value;
    for (const SlotLayout& slot : slots_of(s.element))
      if (core::Axis core::Element::*axis = kSlotAxes[size_t(slot.info.slot)])
        e.*axis = {s.results[slot.info.slot], slot_scale(s.element, slot)};
  }
  return scene_;
}

core::Scene make_scene(const GaugeInstance& g, PictureCache& pictures, core::Lighting lighting) {
  GaugeScene scene(g, pictures);
  return scene.update(g, lighting);
}

void settle(Workbench& bench, GaugeInstance& g) {
  // Standalone variables are refreshed at PreUpdate before the callbacks read them, so the
  // second frame already shows the state; a third costs nothing and guards the rest.
  for (int i = 0; i < 3; ++i) bench.frame(g);
}

}  // namespace host
