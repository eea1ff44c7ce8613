#pragma once
// Intrusive AVL tree whose nodes live inside engine memory and link to each
// other by 32-bit engine addresses, so that a node takes 20 bytes. Equal keys
// descend to the left: among equal keys the node inserted last comes first in
// order. Not thread safe: the owner's lock guards it.
//
// The Touch policy is told of every node before it is read or written; the
// free-space maps use it to unpoison free-run heads under the sanitizer.

#include <cstdint>

#include "Platform/Kernel/VirtualMemory.h"

struct AvlNode {
    plat::EnginePtr<AvlNode> pParent;
    plat::EnginePtr<AvlNode> pLeft;
    plat::EnginePtr<AvlNode> pRight;
    uint32_t uiKey;
    int8_t cBalance;  // height(right) - height(left)
    uint8_t ucDir;    // direction of the last descent; kept for the layout only
    uint8_t aucPad[2];
};
static_assert(sizeof(AvlNode) == 20);

struct AvlTree {
    plat::EnginePtr<AvlNode> pRoot;
    plat::EnginePtr<AvlNode> pLeftmost;
    plat::EnginePtr<AvlNode> pRightmost;
    uint32_t uiCount;
};
static_assert(sizeof(AvlTree) == 16);

struct AvlNoTouch {
    static void Access(AvlNode*) {}
};

template <class Touch = AvlNoTouch>
class Avl {
public:
    static AvlNode* T(AvlNode* n) {
        if (n) Touch::Access(n);
        return n;
    }

    static void Init(AvlTree& t) { t = AvlTree{}; }
    static AvlNode* First(const AvlTree& t) { return T(t.pLeftmost); }
    static AvlNode* Last(const AvlTree& t) { return T(t.pRightmost); }

    static AvlNode* Next(AvlNode* n) {
        if (AvlNode* r = T(n->pRight)) {
            while (AvlNode* l = T(r->pLeft)) r = l;
            return r;
        }
        AvlNode* p = T(n->pParent);
        while (p && p->pRight.get() == n) {
            n = p;
            p = T(p->pParent);
        }
        return p;
    }

    static AvlNode* Prev(AvlNode* n) {
        if (AvlNode* l = T(n->pLeft)) {
            while (AvlNode* r = T(l->pRight)) l = r;
            return l;
        }
        AvlNode* p = T(n->pParent);
        while (p && p->pLeft.get() == n) {
            n = p;
            p = T(p->pParent);
        }
        return p;
    }

    // First node in order whose key is at least `key`.
    static AvlNode* LowerBound(const AvlTree& t, uint32_t key) {
        AvlNode* best = nullptr;
        for (AvlNode* n = T(t.pRoot); n;) {
            if (n->uiKey >= key) {
                best = n;
                n = T(n->pLeft);
            } else {
                n = T(n->pRight);
            }
        }
        return best;
    }

    // Last node in order whose key is below `key`.
    static AvlNode* LastBelow(const AvlTree& t, uint32_t key) {
        AvlNode* best = nullptr;
        for (AvlNode* n = T(t.pRoot); n;) {
            if (n->uiKey < key) {
                best = n;
                n = T(n->pRight);
            } else {
                n = T(n->pLeft);
            }
        }
        return best;
    }

    // First node in order whose key is above `key`.
    static AvlNode* FirstAbove(const AvlTree& t, uint32_t key) {
        AvlNode* best = nullptr;
        for (AvlNode* n = T(t.pRoot); n;) {
            if (n->uiKey > key) {
                best = n;
                n = T(n->pLeft);
            } else {
                n = T(n->pRight);
            }
        }
        return best;
    }

    static void Insert(AvlTree& t, AvlNode* n, uint32_t key) { InsertAt(t, n, key, false); }
    // Inserts after every node of an equal key rather than before them: the
    // place a node takes when its key is lowered in place to that of the
    // node before it.
    static void InsertAfterEquals(AvlTree& t, AvlNode* n, uint32_t key) { InsertAt(t, n, key, true); }

    static void InsertAt(AvlTree& t, AvlNode* n, uint32_t key, bool after_equals) {
        T(n);
        n->uiKey = key;
        n->pLeft = nullptr;
        n->pRight = nullptr;
        n->cBalance = 0;
        n->ucDir = 0;
        ++t.uiCount;
        AvlNode* p = T(t.pRoot);
        if (!p) {
            n->pParent = nullptr;
            t.pRoot = t.pLeftmost = t.pRightmost = n;
            return;
        }
        bool all_left = true, all_right = true;
        for (;;) {
            if (key < p->uiKey || (key == p->uiKey && !after_equals)) {
                all_right = false;
                AvlNode* c = T(p->pLeft);
                if (!c) {
                    p->pLeft = n;
                    break;
                }
                p = c;
            } else {
                all_left = false;
                AvlNode* c = T(p->pRight);
                if (!c) {
                    p->pRight = n;
                    break;
                }
                p = c;
            }
        }
        n->pParent = p;
        if (all_left) t.pLeftmost = n;
        if (all_right) t.pRightmost = n;
        AvlNode* c = n;
        while (p) {
            p->cBalance = static_cast<int8_t>(p->cBalance + (p->pLeft.get() == c ? -1 : 1));
            if (p->cBalance == 0) break;
            if (p->cBalance == 2 || p->cBalance == -2) {
                bool same;
                Rebalance(t, p, same);
                break;
            }
            c = p;
            p = T(p->pParent);
        }
    }

    static void Remove(AvlTree& t, AvlNode* n) {
        T(n);
        if (t.pLeftmost.get() == n) t.pLeftmost = Next(n);
        if (t.pRightmost.get() == n) t.pRightmost = Prev(n);
        --t.uiCount;
        if (n->pLeft && n->pRight) {
            AvlNode* s = T(n->pRight);
            while (AvlNode* l = T(s->pLeft)) s = l;
            SwapWithSuccessor(t, n, s);
        }
        AvlNode* child = T(n->pLeft) ? n->pLeft.get() : T(n->pRight);
        AvlNode* p = T(n->pParent);
        bool left_side = p && p->pLeft.get() == n;
        ReplaceChild(t, p, n, child);
        if (child) child->pParent = p;
        while (p) {
            p->cBalance = static_cast<int8_t>(p->cBalance + (left_side ? 1 : -1));
            if (p->cBalance == 1 || p->cBalance == -1) break;  // height unchanged
            AvlNode* g = T(p->pParent);
            bool p_left = g && g->pLeft.get() == p;
            if (p->cBalance != 0) {
                bool same;
                Rebalance(t, p, same);
                if (same) break;
            }
            left_side = p_left;
            p = g;
        }
    }

    // `n` takes the place of `old` (which leaves the tree) with the given key;
    // the caller guarantees that the key keeps the order.
    static void Replace(AvlTree& t, AvlNode* old, AvlNode* n, uint32_t key) {
        T(old);
        T(n);
        AvlNode* p = T(old->pParent);
        AvlNode* l = T(old->pLeft);
        AvlNode* r = T(old->pRight);
        n->pParent = p;
        n->pLeft = l;
        n->pRight = r;
        n->cBalance = old->cBalance;
        n->ucDir = old->ucDir;
        n->uiKey = key;
        ReplaceChild(t, p, old, n);
        if (l) l->pParent = n;
        if (r) r->pParent = n;
        if (t.pLeftmost.get() == old) t.pLeftmost = n;
        if (t.pRightmost.get() == old) t.pRightmost = n;
    }

private:
    static void ReplaceChild(AvlTree& t, AvlNode* p, AvlNode* old, AvlNode* n) {
        if (!p)
            t.pRoot = n;
        else if (p->pLeft.get() == old)
            p->pLeft = n;
        else
            p->pRight = n;
    }

    static void RotateLeft(AvlTree& t, AvlNode* x) {
        AvlNode* z = T(x->pRight);
        AvlNode* zl = T(z->pLeft);
        AvlNode* p = T(x->pParent);
        x->pRight = zl;
        if (zl) zl->pParent = x;
        z->pParent = p;
        ReplaceChild(t, p, x, z);
        z->pLeft = x;
        x->pParent = z;
    }

    static void RotateRight(AvlTree& t, AvlNode* x) {
        AvlNode* z = T(x->pLeft);
        AvlNode* zr = T(z->pRight);
        AvlNode* p = T(x->pParent);
        x->pLeft = zr;
        if (zr) zr->pParent = x;
        z->pParent = p;
        ReplaceChild(t, p, x, z);
        z->pRight = x;
        x->pParent = z;
    }

    // Restores balance at x (balance +-2); `same` tells whether the subtree
    // kept its height. Returns the subtree's new root.
    static AvlNode* Rebalance(AvlTree& t, AvlNode* x, bool& same) {
        same = false;
        if (x->cBalance > 0) {
            AvlNode* z = T(x->pRight);
            if (z->cBalance >= 0) {
                RotateLeft(t, x);
                if (z->cBalance == 0) {
                    x->cBalance = 1;
                    z->cBalance = -1;
                    same = true;
                } else {
                    x->cBalance = 0;
                    z->cBalance = 0;
                }
                return z;
            }
            AvlNode* y = T(z->pLeft);
            RotateRight(t, z);
            RotateLeft(t, x);
            x->cBalance = y->cBalance > 0 ? -1 : 0;
            z->cBalance = y->cBalance < 0 ? 1 : 0;
            y->cBalance = 0;
            return y;
        }
        AvlNode* z = T(x->pLeft);
        if (z->cBalance <= 0) {
            RotateRight(t, x);
            if (z->cBalance == 0) {
                x->cBalance = -1;
                z->cBalance = 1;
                same = true;
            } else {
                x->cBalance = 0;
                z->cBalance = 0;
            }
            return z;
        }
        AvlNode* y = T(z->pRight);
        RotateLeft(t, z);
        RotateRight(t, x);
        x->cBalance = y->cBalance < 0 ? 1 : 0;
        z->cBalance = y->cBalance > 0 ? -1 : 0;
        y->cBalance = 0;
        return y;
    }

    // Exchanges the tree positions of n and its in-order successor s (which
    // has no left child), so that n can be unlinked from s's old place.
    static void SwapWithSuccessor(AvlTree& t, AvlNode* n, AvlNode* s) {
        AvlNode* np = T(n->pParent);
        AvlNode* nl = T(n->pLeft);
        AvlNode* nr = T(n->pRight);
        AvlNode* sp = T(s->pParent);
        AvlNode* sr = T(s->pRight);
        int8_t b = n->cBalance;
        n->cBalance = s->cBalance;
        s->cBalance = b;
        ReplaceChild(t, np, n, s);
        s->pParent = np;
        s->pLeft = nl;
        nl->pParent = s;
        if (sp == n) {
            s->pRight = n;
            n->pParent = s;
        } else {
            s->pRight = nr;
            nr->pParent = s;
            sp->pLeft = n;
            n->pParent = sp;
        }
        n->pLeft = nullptr;
        n->pRight = sr;
        if (sr) sr->pParent = n;
    }
};
