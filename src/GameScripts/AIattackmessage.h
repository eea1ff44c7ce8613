#pragma once
// The attack (hurt) message that fighters send each other: a script message
// of type 1 whose id and parameter words are packed fields, and whose first
// value is the damage as a float. The sender (the hero's strikes, an
// enemy's blows, a drone's blade) packs it here and every receiver (the
// hero's hurts, the enemy brain, the creatures) unpacks it here, so that
// both sides agree bit for bit.
//
// Id word:        bits 0-3 category, 4-7 sub-kind, 8-10 strength (the hit
//                 class), 12-14 direction (1-7), 15-16 and 17-19 two fields
//                 of the attacker's attack description, 20-21 block type
//                 (the hit power).
// Parameter word: bits 0-3 parameter 0 (1 and 2 mark a jump attack), 4-7
//                 parameter 1, 8-9 parameter 2, 10-11 attack strength.
// The values at +0x20 and +0x24 are raw 32-bit words: damage is a float,
// other senders put integers there.

#include <bit>
#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

constexpr int32_t AI_C_MsgTypeAttack = 1;

struct AI_tdst_AttackId {
    int32_t i_Category = 0;   // bits 0-3
    int32_t i_SubKind = 0;    // bits 4-7
    int32_t i_Strength = 0;   // bits 8-10
    int32_t i_Direction = 0;  // bits 12-14
    int32_t i_DescA = 0;      // bits 15-16
    int32_t i_DescB = 0;      // bits 17-19
    int32_t i_BlockType = 0;  // bits 20-21
};

struct AI_tdst_AttackParam {
    int32_t i_Param0 = 0;    // bits 0-3
    int32_t i_Param1 = 0;    // bits 4-7
    int32_t i_Param2 = 0;    // bits 8-9
    int32_t i_Strength = 0;  // bits 10-11
};

namespace ai_attack {
// The field of `word` at bit `shift`, `width` bits wide.
constexpr int32_t Field(int32_t word, int shift, int width) {
    return int32_t((uint32_t(word) >> shift) & ((1u << width) - 1u));
}
// `value` masked to `width` bits and moved to bit `shift`: a value wider
// than its field never runs into the next one.
constexpr int32_t Place(int32_t value, int shift, int width) {
    return int32_t((uint32_t(value) & ((1u << width) - 1u)) << shift);
}
}  // namespace ai_attack

constexpr int32_t AI_i_PackAttackId(const AI_tdst_AttackId& id) {
    using ai_attack::Place;
    return Place(id.i_Category, 0, 4) | Place(id.i_SubKind, 4, 4) | Place(id.i_Strength, 8, 3) |
           Place(id.i_Direction, 12, 3) | Place(id.i_DescA, 15, 2) | Place(id.i_DescB, 17, 3) |
           Place(id.i_BlockType, 20, 2);
}

constexpr AI_tdst_AttackId AI_st_UnpackAttackId(int32_t word) {
    using ai_attack::Field;
    AI_tdst_AttackId id;
    id.i_Category = Field(word, 0, 4);
    id.i_SubKind = Field(word, 4, 4);
    id.i_Strength = Field(word, 8, 3);
    id.i_Direction = Field(word, 12, 3);
    id.i_DescA = Field(word, 15, 2);
    id.i_DescB = Field(word, 17, 3);
    id.i_BlockType = Field(word, 20, 2);
    return id;
}

constexpr int32_t AI_i_PackAttackParam(const AI_tdst_AttackParam& p) {
    using ai_attack::Place;
    return Place(p.i_Param0, 0, 4) | Place(p.i_Param1, 4, 4) | Place(p.i_Param2, 8, 2) | Place(p.i_Strength, 10, 2);
}

constexpr AI_tdst_AttackParam AI_st_UnpackAttackParam(int32_t word) {
    using ai_attack::Field;
    AI_tdst_AttackParam p;
    p.i_Param0 = Field(word, 0, 4);
    p.i_Param1 = Field(word, 4, 4);
    p.i_Param2 = Field(word, 8, 2);
    p.i_Strength = Field(word, 10, 2);
    return p;
}

// The damage word at +0x20 and its integer reading for senders that put a
// whole number there.
inline float AI_f_AttackDamage(const AI_Message& m) { return m.f_Value1; }
inline void AI_SetAttackDamage(AI_Message& m, float damage) { m.f_Value1 = damage; }
inline int32_t AI_i_MessageWord1(const AI_Message& m) { return std::bit_cast<int32_t>(m.f_Value1); }
inline int32_t AI_i_MessageWord2(const AI_Message& m) { return std::bit_cast<int32_t>(m.f_Value2); }
inline void AI_SetMessageWord1(AI_Message& m, int32_t v) { m.f_Value1 = std::bit_cast<float>(v); }
inline void AI_SetMessageWord2(AI_Message& m, int32_t v) { m.f_Value2 = std::bit_cast<float>(v); }
