// The intrusive AVL trees and the free-space maps built on them.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "Extern/Base/common/src/base/memory/avltree.h"
#include "Extern/Base/common/src/base/memory/freespacemap.h"
#include "MemoryTestSupport.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using Tree = Avl<AvlNoTouch>;

// Checks parent links, balance factors, order and the header; returns the height.
int CheckSubtree(AvlNode* n, AvlNode* parent, int& count) {
    // An empty subtree has height 0, so a leaf gets height 1 and balance 0. Heights are built
    // bottom up, which lets one pass check each stored balance against real heights.
    if (!n) return 0;
    EXPECT_EQ(n->pParent.get(), parent);
    ++count;
    int l = CheckSubtree(n->pLeft, n, count);
    int r = CheckSubtree(n->pRight, n, count);
    // The balance is right height minus left height: a node with only a right leaf must store 1,
    // and one with only a left leaf -1.
    EXPECT_EQ(n->cBalance, r - l);
    EXPECT_LE(std::abs(r - l), 1);
    if (n->pLeft) {
        // Equality is allowed on both sides because rotations can leave equal keys either left or
        // right of a node. Only direct children are compared here; the random test checks the full
        // order by walking the tree.
        EXPECT_LE(n->pLeft->uiKey, n->uiKey);
    }
    if (n->pRight) {
        EXPECT_GE(n->pRight->uiKey, n->uiKey);
    }
    return 1 + std::max(l, r);
}

// On an empty tree both descents end at null, so the cached leftmost and rightmost must be null
// too.
void CheckTree(const AvlTree& t) {
    int count = 0;
    CheckSubtree(t.pRoot, nullptr, count);
    EXPECT_EQ(static_cast<uint32_t>(count), t.uiCount);
    AvlNode* first = t.pRoot;
    while (first && first->pLeft) first = first->pLeft;
    AvlNode* last = t.pRoot;
    while (last && last->pRight) last = last->pRight;
    EXPECT_EQ(t.pLeftmost.get(), first);
    EXPECT_EQ(t.pRightmost.get(), last);
}

// No node constructors run on this memory, so a node's fields mean something only once it has been
// inserted. The whole block is released at once, and a tree must not be used after its arena is
// gone.
struct NodeArena {
    NodeArena() : base(static_cast<AvlNode*>(plat::VmAlloc(sizeof(AvlNode) * 4096))) {}
    ~NodeArena() { plat::VmFree(base); }
    AvlNode* base;
};

TEST(AvlTree, StaysBalancedAndOrderedUnderRandomInsertsAndRemovals) {
    NodeArena nodes;
    ASSERT_NE(nodes.base, nullptr);
    AvlTree t;
    Tree::Init(t);
    // The fixed seed repeats the same history on each run, so a failing step can be reproduced.
    std::mt19937 rng(7);
    std::vector<AvlNode*> in;
    std::vector<AvlNode*> out;
    for (int i = 0; i < 2000; ++i) out.push_back(nodes.base + i);
    std::multiset<uint32_t> model;
    for (int step = 0; step < 6000; ++step) {
        // With nodes on both sides, two draws in three insert, so the tree tends to grow. An empty
        // tree forces an insert and an empty spare list forces a removal.
        bool insert = in.empty() || (!out.empty() && rng() % 3 != 0);
        if (insert) {
            AvlNode* n = out.back();
            out.pop_back();
            uint32_t key = rng() % 300;  // many equal keys
            Tree::Insert(t, n, key);
            model.insert(key);
            in.push_back(n);
        } else {
            size_t i = rng() % in.size();
            AvlNode* n = in[i];
            // Erasing through an iterator drops one entry; erasing by key would drop all its
            // duplicates.
            model.erase(model.find(n->uiKey));
            Tree::Remove(t, n);
            in[i] = in.back();
            in.pop_back();
            out.push_back(n);
        }
        if (step % 500 == 0) CheckTree(t);
        // Keys stop at 299 but probes reach 309, so the case with no sufficient key is covered as
        // well.
        uint32_t probe = rng() % 310;
        AvlNode* lb = Tree::LowerBound(t, probe);
        auto it = model.lower_bound(probe);
        ASSERT_EQ(lb == nullptr, it == model.end());
        if (lb) {
            ASSERT_EQ(lb->uiKey, *it);
        }
    }
    CheckTree(t);
    std::vector<uint32_t> walked;
    for (AvlNode* n = Tree::First(t); n; n = Tree::Next(n)) walked.push_back(n->uiKey);
    EXPECT_EQ(walked, std::vector<uint32_t>(model.begin(), model.end()));
}

TEST(AvlTree, AmongEqualKeysTheLastInsertedComesFirst) {
    NodeArena nodes;
    AvlTree t;
    Tree::Init(t);
    for (int i = 0; i < 9; ++i) Tree::Insert(t, nodes.base + i, i % 3 == 0 ? 5 : 9);
    // Keys 5 were inserted as nodes 0, 3, 6: node 6 is the first in order.
    EXPECT_EQ(Tree::LowerBound(t, 5), nodes.base + 6);
    // No node has key 6, so the search moves on to key 9, held by nodes 1, 2, 4, 5, 7 and 8; the
    // newest is node 8.
    EXPECT_EQ(Tree::LowerBound(t, 6), nodes.base + 8);
}

// A byte-unit map over a committed range of the arena.
struct ByteRange {
    ByteRange() : base(static_cast<uint8_t*>(plat::VmAlloc(0x10000))) { map.Init(1); }
    ~ByteRange() { plat::VmFree(base); }
    // Callers compare this list by position, so they rely on the map visiting runs by rising
    // address.
    std::vector<std::pair<uint8_t*, uint32_t>> Runs() const {
        std::vector<std::pair<uint8_t*, uint32_t>> runs;
        map.ForEachRun([&](void* p, uint32_t len) {
            runs.emplace_back(static_cast<uint8_t*>(p), len);
            return true;
        });
        return runs;
    }
    uint8_t* base;
    FreeSpaceMap map;
};

TEST(FreeSpaceMap, NeighboursMergeWhateverOrderTheyArriveIn) {
    // Three adjacent runs given back in every order become one run.
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (auto& order : orders) {
        ByteRange r;
        const uint32_t len[3] = {48, 96, 64};
        // The pieces start at offsets 256, 304 and 400 and end at 464, 208 bytes in total. When
        // the middle one comes last, a single insert has to join both sides.
        uint8_t* at[3] = {r.base + 256, r.base + 256 + 48, r.base + 256 + 144};
        for (int i : order) r.map.Insert(at[i], len[i]);
        auto runs = r.Runs();
        ASSERT_EQ(runs.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_EQ(runs[0].first, at[0]);
        EXPECT_EQ(runs[0].second, 208u);
        EXPECT_EQ(r.map.GetLongest(), 208u);
        EXPECT_EQ(r.map.GetRunCount(), 1u);
    }
}

TEST(FreeSpaceMap, TakesTheShortestSufficientRunAndKeepsTheRest) {
    ByteRange r;
    r.map.Insert(r.base, 400);
    r.map.Insert(r.base + 1000, 112);
    r.map.Insert(r.base + 2000, 800);
    uint32_t want = 96;
    // The length is passed in and out: Take may raise it to what was really given.
    EXPECT_EQ(r.map.Take(want), r.base + 1000);
    EXPECT_EQ(want, 112u);  // 16 bytes would be left: below 40, so all is given
    want = 300;
    EXPECT_EQ(r.map.Take(want), r.base);
    EXPECT_EQ(want, 300u);  // 100 bytes stay free
    auto runs = r.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], std::make_pair(r.base + 300, 100u));
    EXPECT_EQ(runs[1], std::make_pair(r.base + 2000, 800u));
    want = 900;
    // Exactly 900 bytes are free, but as runs of 100 and 800; a request must fit in one run.
    EXPECT_EQ(r.map.Take(want), nullptr);
}

TEST(FreeSpaceMap, RemainderOfExactlyFortyBytesIsSplitOff) {
    ByteRange r;
    r.map.Insert(r.base, 128);
    uint32_t want = 88;
    EXPECT_EQ(r.map.Take(want), r.base);
    EXPECT_EQ(want, 88u);
    EXPECT_EQ(r.map.GetLongest(), 40u);
}

TEST(FreeSpaceMap, RandomHistoryMatchesAModelOfFreeBytes) {
    // Allocate and free random blocks; the map must always describe exactly
    // the bytes that are free, as maximal runs.
    ByteRange r;
    const uint32_t size = 0x10000;
    r.map.Insert(r.base, size);
    std::vector<bool> used(size, false);
    std::map<uint8_t*, uint32_t> live;
    std::mt19937 rng(11);
    for (int step = 0; step < 3000; ++step) {
        if (live.empty() || rng() % 2) {
            // Requests are multiples of 16 from 48 to 672, so a remainder of 16 or 32 bytes can
            // occur, and the block then grows by it.
            uint32_t want = 48 + (rng() % 40) * 16;
            if (r.map.GetLongest() < want) continue;
            uint8_t* p = static_cast<uint8_t*>(r.map.Take(want));
            ASSERT_NE(p, nullptr);
            for (uint32_t i = 0; i < want; ++i) ASSERT_FALSE(used[p - r.base + i]);
            for (uint32_t i = 0; i < want; ++i) used[p - r.base + i] = true;
            // The length after Take is recorded, since the whole block must be given back later.
            live[p] = want;
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            for (uint32_t i = 0; i < it->second; ++i) used[it->first - r.base + i] = false;
            r.map.Insert(it->first, it->second);
            live.erase(it);
        }
    }
    std::vector<std::pair<uint8_t*, uint32_t>> expected;
    // Each pass either skips a used byte or swallows a free stretch up to the next used byte, so
    // the expected runs are maximal and in address order.
    for (uint32_t i = 0; i < size;) {
        if (used[i]) {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < size && !used[j]) ++j;
        expected.emplace_back(r.base + i, j - i);
        i = j;
    }
    EXPECT_EQ(r.Runs(), expected);
}

TEST(FreeSpaceMap, LongestKeptByTheCallerFollowsTheMap) {
    // A caller that keeps the longest run from Insert's answer and from Take
    // must always agree with the map, equal lengths included: a random history
    // of blocks whose lengths repeat often, so that the longest run is often
    // one of several of its length.
    ByteRange r;
    const uint32_t size = 0x10000;
    uint32_t longest = r.map.Insert(r.base, size);
    ASSERT_EQ(longest, size);
    std::map<uint8_t*, uint32_t> live;
    std::mt19937 rng(23);
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || rng() % 2) {
            uint32_t want = 48 * (1 + rng() % 4);
            if (longest < want) continue;
            // Nothing else in this branch changes the kept value, so the check at the end of the
            // step holds only if Take updates it when the longest run is cut.
            uint8_t* p = static_cast<uint8_t*>(r.map.Take(want, longest));
            ASSERT_NE(p, nullptr);
            live[p] = want;
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint32_t merged = r.map.Insert(it->first, it->second);
            // The answer is the run that now holds the block.
            uint32_t holder = 0;
            for (auto& [at, len] : r.Runs())
                if (at <= it->first && it->first < at + len) holder = len;
            ASSERT_EQ(merged, holder) << "step " << step;
            // Giving back never shortens a run, so the larger of the old value and the merged run
            // is enough. With 500 kept, a merged run of 288 changes nothing.
            longest = std::max(longest, merged);
            live.erase(it);
        }
        ASSERT_EQ(longest, r.map.GetLongest()) << "step " << step;
    }
}

}  // namespace
