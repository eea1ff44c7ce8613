/*
 * Writes a group as two words, the object-list key before the group word.
 */
#include "GroupWriter.h"

#include "WorldWriter.h"

namespace grptools {

std::vector<uint8_t> BuildGroup(uint32_t objectListKey, uint32_t word) {
    worldtools::ByteWriter w;
    w.U32(objectListKey);
    w.U32(word);
    return w.take();
}

}  // namespace grptools
