#include "Extern/Base/common/src/base/memory/metapage.h"

#include <algorithm>

#include "Platform/Kernel/VirtualMemory.h"

namespace {

int32_t Height(const MetaPage* n) { return n ? n->iHeight : 0; }
uint32_t SubtreeLongest(const MetaPage* n) { return n ? n->uiSubtreeLongest : 0; }

// Every node whose children change passes through here, so the children's
// parent links are kept here too.
void Update(MetaPage* n) {
    n->iHeight = 1 + std::max(Height(n->pLeft), Height(n->pRight));
    n->uiSubtreeLongest = std::max({n->uiLongest, SubtreeLongest(n->pLeft), SubtreeLongest(n->pRight)});
    if (n->pLeft) n->pLeft->pParent = n;
    if (n->pRight) n->pRight->pParent = n;
}

MetaPage* RotateRight(MetaPage* n) {
    MetaPage* l = n->pLeft;
    n->pLeft = l->pRight;
    l->pRight = n;
    Update(n);
    Update(l);
    return l;
}

MetaPage* RotateLeft(MetaPage* n) {
    MetaPage* r = n->pRight;
    n->pRight = r->pLeft;
    r->pLeft = n;
    Update(n);
    Update(r);
    return r;
}

MetaPage* Balance(MetaPage* n) {
    Update(n);
    int32_t b = Height(n->pRight) - Height(n->pLeft);
    if (b > 1) {
        if (Height(n->pRight->pLeft) > Height(n->pRight->pRight)) n->pRight = RotateRight(n->pRight);
        return RotateLeft(n);
    }
    if (b < -1) {
        if (Height(n->pLeft->pRight) > Height(n->pLeft->pLeft)) n->pLeft = RotateLeft(n->pLeft);
        return RotateRight(n);
    }
    return n;
}

MetaPage* InsertIn(MetaPage* n, MetaPage* m) {
    if (!n) return m;
    if (m->uiSerial < n->uiSerial)
        n->pLeft = InsertIn(n->pLeft, m);
    else
        n->pRight = InsertIn(n->pRight, m);
    return Balance(n);
}

// Unlinks the lowest node of a subtree into `lowest`; returns the new subtree.
MetaPage* RemoveLowest(MetaPage* n, MetaPage*& lowest) {
    if (!n->pLeft) {
        lowest = n;
        return n->pRight;
    }
    n->pLeft = RemoveLowest(n->pLeft, lowest);
    return Balance(n);
}

MetaPage* RemoveIn(MetaPage* n, const MetaPage* m) {
    if (!n) return nullptr;
    if (m->uiSerial < n->uiSerial) {
        n->pLeft = RemoveIn(n->pLeft, m);
    } else if (n->uiSerial < m->uiSerial) {
        n->pRight = RemoveIn(n->pRight, m);
    } else {
        MetaPage* l = n->pLeft;
        MetaPage* r = n->pRight;
        if (!r) return l;
        MetaPage* s = nullptr;
        r = RemoveLowest(r, s);
        s->pLeft = l;
        s->pRight = r;
        return Balance(s);
    }
    return Balance(n);
}

}  // namespace

void MetaPageSerialTree::Insert(MetaPage* m) {
    m->pLeft = m->pRight = m->pParent = nullptr;
    m->iHeight = 1;
    m->uiSubtreeLongest = m->uiLongest;
    m_pRoot = InsertIn(m_pRoot, m);
    m_pRoot->pParent = nullptr;
    ++m_uiCount;
}

void MetaPageSerialTree::Remove(MetaPage* m) {
    m_pRoot = RemoveIn(m_pRoot, m);
    if (m_pRoot) m_pRoot->pParent = nullptr;
    m->pLeft = m->pRight = m->pParent = nullptr;
    --m_uiCount;
}

void MetaPageSerialTree::SetLongest(MetaPage* m, uint32_t longest) {
    if (m->uiLongest == longest) return;
    m->uiLongest = longest;
    // Upwards from the metapage, until a subtree's value stays as it was:
    // the values above it then stay too (heights do not change here).
    for (MetaPage* n = m; n; n = n->pParent) {
        uint32_t value = std::max({n->uiLongest, SubtreeLongest(n->pLeft), SubtreeLongest(n->pRight)});
        if (value == n->uiSubtreeLongest) break;
        n->uiSubtreeLongest = value;
    }
}

MetaPage* MetaPageSerialTree::Oldest() const {
    MetaPage* n = m_pRoot;
    while (n && n->pLeft) n = n->pLeft;
    return n;
}

MetaPage* MetaPageSerialTree::FindOldestFitting(uint32_t pages) const {
    // Only metapages with a free page count, full ones included in the tree.
    if (pages == 0) pages = 1;
    MetaPage* n = m_pRoot;
    if (!n || n->uiSubtreeLongest < pages) return nullptr;
    // Invariant: the subtree of n holds a fitting metapage; the leftmost one is
    // in the left subtree if that holds one, else n itself, else on the right.
    for (;;) {
        if (SubtreeLongest(n->pLeft) >= pages)
            n = n->pLeft;
        else if (n->uiLongest >= pages)
            return n;
        else
            n = n->pRight;
    }
}

void MetaPageManager::Add(MetaPage* m) {
    m->bFull = false;
    m->uiLongest = m->stFreeSpace.GetLongest();
    m_stBySerial.Insert(m);
    File(m, m);
}

void MetaPageManager::Remove(MetaPage* m) {
    m_stBySerial.Remove(m);
    File(m, nullptr);
}

void MetaPageManager::Refresh(MetaPage* m, uint32_t longest) {
    // A full metapage has no free run: its longest run is 0 and the search
    // passes it by, as if it were in the other half.
    m->bFull = m->uiPagesInUse == m->uiPageCount;
    m_stBySerial.SetLongest(m, longest);
}

void MetaPageManager::File(const MetaPage* m, MetaPage* value) {
    const uint8_t* arena = plat::VmArenaBase();
    size_t first = static_cast<size_t>(m->pBase - arena) / plat::kVmGranularity;
    size_t end = (static_cast<size_t>(m->pEnd - arena) + plat::kVmGranularity - 1) / plat::kVmGranularity;
    if (m_ByGranule.size() < end) m_ByGranule.resize(end, nullptr);
    for (size_t i = first; i < end; ++i) m_ByGranule[i] = value;
}

MetaPage* MetaPageManager::Find(const uint8_t* run, uint64_t bytes) const {
    const uint8_t* arena = plat::VmArenaBase();
    if (!arena || run < arena) return nullptr;
    size_t i = static_cast<size_t>(run - arena) / plat::kVmGranularity;
    MetaPage* m = i < m_ByGranule.size() ? m_ByGranule[i] : nullptr;
    return m && m->pFirstPage <= run && static_cast<uint64_t>(m->pEnd - run) >= bytes ? m : nullptr;
}
