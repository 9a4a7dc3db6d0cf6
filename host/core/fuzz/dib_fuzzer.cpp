// libFuzzer target: any bytes given to the bitmap decoder give a picture or an error, never a
// crash or a read outside the input. Pictures that decode are also drawn turned, as a needle
// and as a masked sprite, so that the sampler's clipping is exercised on odd sizes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/core/dib.h"
#include "host/core/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const core::DibResult r = core::decode_dib(std::span(data, size));
  if (!r) {
    if (!r.image.pixels.empty()) std::abort();
    return 0;
  }
  const auto& img = r.image;
  if (img.width < 1 || img.height < 1 || img.pixels.size() != size_t(img.width) * img.height)
    std::abort();
  if (img.pixels.size() > 1 << 16) return 0;  // keep the drawing cheap

  const auto pic = std::make_shared<const core::Picture>(img);
  const uint8_t seed = size ? data[size - 1] : 0;
  core::Element root;
  root.pictures = {std::make_shared<const core::Picture>(core::RgbImage(40, 30, {9, 9, 9}))};
  core::Element needle;
  needle.kind = gauge::ElementKind::Needle;
  needle.position = {seed % 40, seed / 8};
  needle.offset = {img.width / 2, img.height - 1};
  needle.pictures = {pic};
  needle.calibration = {{0, 0, 0}, {39, 29, 100}};
  needle.result = seed * 0.5;
  core::Element sprite;
  sprite.kind = gauge::ElementKind::Sprite;
  sprite.position = {-(seed % 7), seed % 5};
  sprite.offset = {20, 15};
  sprite.pictures = {pic, pic};
  sprite.rotation = {double(seed), 1.7};
  sprite.h = {seed * 0.1, 1};
  core::Scene scene{{root, needle, sprite}, seed & 1 ? core::Lighting::Night : core::Lighting::Day};
  const core::Image out = core::render(scene);
  if (out.width != 40 || out.height != 30) std::abort();
  return 0;
}
