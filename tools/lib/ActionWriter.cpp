/*
 * Turns action descriptions into bytes through a ByteWriter that each builder creates, fills front
 * to back and empties with take(). In the two builders that take a form, it decides whether the
 * File calls put out their padding. Counts come from the list sizes, cut to the width of their
 * field, unless an override is given.
 */
#include "ActionWriter.h"

namespace acttools {

Bytes BuildActionKit(const std::vector<uint32_t>& actions, Form form) {
    worldtools::ByteWriter w(form);
    for (uint32_t key : actions) {
        w.U32(key);
        w.FileU32(0);
    }
    return w.take();
}

Bytes BuildAction(const Action& action, Form form) {
    worldtools::ByteWriter w(form);
    w.U8(action.itemCount.value_or(static_cast<uint8_t>(action.items.size())));
    w.U8(action.loopItem);
    w.FileZeros(2);
    for (const Item& it : action.items) {
        for (uint32_t key : it.animations) w.U32(key);
        w.F32(it.frequency);
        // 1 announces a transition table for this item, so this test must match the one in the
        // second loop. A pairCount that is set, even to 0, brings a table.
        w.U32(it.transitions.empty() && !it.pairCount ? 0 : 1);
        w.U32(it.boneTable);
        w.U8(it.repeats);
        w.U8(it.secondByte);
        w.U8(it.mode);
        w.U8(it.scriptFlags);
        w.U16(it.value);
        w.FileZeros(2);
    }
    for (const Item& it : action.items) {
        if (it.transitions.empty() && !it.pairCount) continue;
        w.FileU32(0);
        w.U32(it.pairCount.value_or(static_cast<uint32_t>(it.transitions.size())));
        w.FileU32(0);
        w.U32(it.tableValue);
        for (const Transition& t : it.transitions) {
            w.U32(t.key);
            w.FileU32(0);
        }
        for (const Transition& t : it.transitions) {
            w.U16(t.action);
            w.U8(t.flags);
            w.U8(t.blendCode);
        }
    }
    return w.take();
}

Bytes BuildBoneTable(const std::vector<BoneEntry>& entries, std::optional<uint8_t> count) {
    worldtools::ByteWriter w;
    w.U8(count.value_or(static_cast<uint8_t>(entries.size())));
    for (const BoneEntry& e : entries) {
        w.U8(e.bone);
        w.U8(e.current);
        w.U8(e.initial);
    }
    return w.take();
}

}  // namespace acttools
