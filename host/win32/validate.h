// Checking a loaded module's records before anything of the module runs.
//
// A module's records are raw 32-bit pointers into its own image. Every record reachable from
// its exports is checked against the image's sections before it is read, so that a malformed
// module is refused with a message naming the record and the field, and never crashes the host.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/records.h"

namespace host {

// The loaded image of a module, from its PE headers: the address range of every section and
// what the section may hold. Bytes outside the sections (headers, padding) belong to no record.
struct ImageMap {
  struct Section {
    uintptr_t begin = 0, end = 0;  // [begin, end), the section's virtual size
    bool code = false;             // executable
    bool writable = false;
  };
  uintptr_t base = 0;
  size_t size = 0;  // SizeOfImage
  std::vector<Section> sections;

  // The section holding all of [p, p + bytes), or null.
  const Section* section_of(const void* p, size_t bytes) const;
  bool contains(const void* p, size_t bytes) const { return section_of(p, bytes) != nullptr; }
  bool is_code(const void* p) const;
  bool is_writable(const void* p, size_t bytes) const;
};

// An empty map (nothing inside it) when the headers are not those of a 32-bit PE image.
ImageMap map_image(HMODULE module);

// Checks everything reachable from the exports. Returns an empty string when the module is
// sound, otherwise one line "RECORD: FIELD: problem" for the first fault found, e.g.
// "gauge ZB_Quen_Throt, element 3 (Slider): vertical callback: 0x6fac1234 is not code in the
// module". The caller prefixes the module's file name.
std::string validate_module(const ImageMap& image, const gauge::ModuleLinkage* linkage,
                            const gauge::ModuleImports* imports);

// The first fault as validate_module finds it, in its three parts: "gauge ZB_Quen_Throt,
// element 3 (Slider)", "vertical callback", "0x6fac1234 is not code in the module".
struct RecordFault {
  std::string record, field, problem;
};
std::optional<RecordFault> find_record_fault(const ImageMap& image,
                                             const gauge::ModuleLinkage* linkage,
                                             const gauge::ModuleImports* imports);

}  // namespace host
