#pragma once
// Writer of group files: the key of the group's object-list file, then the
// group word (the same in both forms). The object lists themselves are
// worldtools::BuildObjectList files: an object key per entry, followed in the
// archive form by a word the loader skips.

#include <cstdint>
#include <vector>

namespace grptools {

std::vector<uint8_t> BuildGroup(uint32_t objectListKey, uint32_t word);

}  // namespace grptools
