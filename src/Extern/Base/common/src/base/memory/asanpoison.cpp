#include "Extern/Base/common/src/base/memory/asanpoison.h"

#if defined(QAR_ASAN)
namespace zun_mem {

namespace {
thread_local PoisonScope* t_scope = nullptr;
}

PoisonScope::PoisonScope() : prev_(t_scope) { t_scope = this; }

PoisonScope::~PoisonScope() {
    for (int i = 0; i < count_; ++i) Poison(touched_[i].p, touched_[i].size);
    t_scope = prev_;
}

void PoisonScope::Touch(const void* p, size_t size) {
    PoisonScope* s = t_scope;
    // Outside a scope (or past its capacity) the bytes stay readable: that
    // only weakens detection, never the allocator.
    Unpoison(p, size);
    if (s && s->count_ < kMaxTouched) s->touched_[s->count_++] = {p, size};
}

}  // namespace zun_mem
#endif
