#include "host/win32/scene.h"

#include <cstdio>

#include "host/core/dib.h"

namespace host {

namespace {

using gauge::ElementKind;

const char* kind_name(ElementKind k) {
  switch (k) {
    case ElementKind::Needle: return "Needle";
    case ElementKind::Slider: return "Slider";
    case ElementKind::Icon: return "Icon";
    case ElementKind::Sprite: return "Sprite";
    default: return "StaticImage";
  }
}

}  // namespace

std::shared_ptr<const core::Picture> PictureCache::get(const Module& m, uint32_t id, bool transparent,
                                                       const std::string& element) {
  auto key = std::tuple(m.handle, id, transparent);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  char where[96];
  std::snprintf(where, sizeof where, ": %s: bitmap 0x%x: ", element.c_str(), unsigned(id));
  HRSRC resource = FindResourceA(m.handle, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (!resource) throw ModuleError(m.path + where + "no such bitmap in the module");
  HGLOBAL loaded = LoadResource(m.handle, resource);
  auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  DWORD size = SizeofResource(m.handle, resource);
  if (!data || !m.image.contains(data, size)) throw ModuleError(m.path + where + "unreadable resource");
  core::DibResult dib = core::decode_dib({data, size});
  if (!dib) throw ModuleError(m.path + where + dib.error);
  auto picture = std::make_shared<const core::Picture>(std::move(dib.image), transparent);
  pictures_.emplace(key, picture);
  return picture;
}

void PictureCache::forget(const Module& m) {
  std::erase_if(pictures_, [&](const auto& p) { return std::get<0>(p.first) == m.handle; });
}

core::Scene make_scene(const GaugeInstance& g, PictureCache& pictures, core::Lighting lighting) {
  core::Scene scene;
  scene.lighting = lighting;
  for (size_t i = 0; i < g.elements.size(); ++i) {
    const ElementState& s = g.elements[i];
    const gauge::ElementHeader* h = s.element;
    char label[48];
    std::snprintf(label, sizeof label, "element %u (%s)", unsigned(i + 1), kind_name(h->kind));
    bool transparent = h->image_flags & gauge::image_flags::kTransparent;
    auto picture = [&](uint32_t id) { return pictures.get(*g.module, id, transparent, label); };

    core::Element e;
    e.kind = h->kind;
    e.flags = h->image_flags;
    e.position = {h->position.x, h->position.y};
    e.offset = {h->offset.x, h->offset.y};
    e.pictures.push_back(picture(h->bitmap_id));
    switch (h->kind) {
      case ElementKind::Needle: {
        auto* n = reinterpret_cast<const gauge::Needle*>(h);
        e.result = s.results[0];
        for (uint32_t r = 0; r < n->rows; ++r)
          e.calibration.push_back({n->table[r].x, n->table[r].y, n->table[r].value});
        break;
      }
      case ElementKind::Slider: {
        auto* sl = reinterpret_cast<const gauge::Slider*>(h);
        e.h = {s.results[0], sl->horizontal.scale};
        e.v = {s.results[1], sl->vertical.scale};
        break;
      }
      case ElementKind::Icon: {
        auto* ic = reinterpret_cast<const gauge::Icon*>(h);
        e.result = s.results[0];
        for (uint32_t k = 1; k < ic->picture_count; ++k) e.pictures.push_back(picture(h->bitmap_id + k));
        break;
      }
      case ElementKind::Sprite: {
        auto* sp = reinterpret_cast<const gauge::Sprite*>(h);
        e.h = {s.results[0], sp->horizontal.scale};
        e.v = {s.results[1], sp->vertical.scale};
        e.rotation = {s.results[2], sp->rotation.scale};
        e.pictures.push_back(picture(h->bitmap_id + 1));  // the mask
        break;
      }
      default:
        break;
    }
    scene.elements.push_back(std::move(e));
  }
  return scene;
}

void settle(Workbench& bench, GaugeInstance& g) {
  // Standalone variables are refreshed at PreUpdate before the callbacks read them, so the
  // second frame already shows the state; a third costs nothing and guards the rest.
  for (int i = 0; i < 3; ++i) bench.frame(g);
}

}  // namespace host
