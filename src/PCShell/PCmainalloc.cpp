#include "PCShell/PCmainalloc.h"

#include <cstdlib>
#include <new>

namespace {

struct NotEnoughMemory : std::bad_alloc {
    const char* what() const noexcept override { return "There is not enough memory!"; }
};

}  // namespace

void* PC_MainGameAlloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw NotEnoughMemory();
    return p;
}

void* PC_MainGameRealloc(void* block, size_t n) {
    void* p = std::realloc(block, n ? n : 1);
    if (!p) throw NotEnoughMemory();
    return p;
}

void PC_ThrowNotEnoughMemory() {
    throw NotEnoughMemory();
}

void PC_MainGameFree(void* block) {
    std::free(block);
}
