// The 2D text script functions over the text module: entries, character
// ranges, per-text effects, global strings and the key table.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text2d.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Platform/Kernel/VirtualMemory.h"

using aiargs::PushVector;
using aiargs::TakeAddress;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;
using aiargs::TakeWord;

namespace {

// Finds the bank as the text functions do, by key, position and loaded address, but returns it
// writable, since AI_TEXT2DCopyCharsToBank changes its text in place.
TEXT_tdst_Bank* LoadedBank(uint32_t key) {
    if (key == BIG_C_InvalidKey) return nullptr;
    const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(key));
    if (address == 0 || address == BIG_C_InvalidKey) return nullptr;
    return static_cast<TEXT_tdst_Bank*>(plat::FromEngineAddress(address));
}

// Where the range arguments lie: entry, start, length taken last first.
struct Range {
    int32_t entry, start, length;
};
// One statement per take, because the order matters: for entry 2, start 5, length 3 the takes
// yield 3, then 5, then 2. Arguments that follow the range in the script's call must be taken
// before this, and the target after it.
Range TakeRange() {
    Range r;
    r.length = AI_TakeInt();
    r.start = AI_TakeInt();
    r.entry = AI_TakeInt();
    return r;
}

// Position of the first character of line `line` of the entry (lines end at
// characters marked as line ends); the entry's end when it has fewer lines.
int32_t LineStart(TextObject2D* t, int32_t index, int32_t line) {
    const TextEntry* e = TXO_GetEntry(t, index);
    // A missing entry gives -1, which no real position can be.
    if (!e) return -1;
    // Lines count from 0, and a negative line is treated as the first.
    if (line <= 0) return 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < e->uw_Count; ++i) {
        // An entry's characters lie side by side in dst_Char from uw_First on; i, and so the
        // result, is relative to the entry and not to the whole array.
        if (!(t->dst_Char[e->uw_First + i].ul_Word & TXO_C_Char_LineEnd)) continue;
        if (++seen == line) return i + 1;
    }
    return e->uw_Count;
}

}  // namespace

// ================================================================== direct bodies
void AI_EvalFunc_TEXT2DColorSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length,
                                  uint32_t color) {
    if (TextObject2D* t = TXO_GetFromObject(o)) TXO_SetCharsColor(t, entry, start, length, color);
}

void AI_EvalFunc_TEXT2DPosSet_C(OBJ_tdst_GameObject* o, int32_t entry, const MATH_tdst_Vector* position) {
    if (TextObject2D* t = TXO_GetFromObject(o)) TXO_SetEntryPosition(t, entry, position);
}

void AI_EvalFunc_TEXT2DFlagsSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t flags) {
    if (TextObject2D* t = TXO_GetFromObject(o)) {
        // Only the low 16 bits are kept: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF.
        TXO_SetEntryFlags(t, entry, static_cast<uint16_t>(static_cast<int16_t>(flags)));
    }
}

void AI_EvalFunc_TEXT2DAlphaSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length,
                                  uint32_t alpha) {
    if (TextObject2D* t = TXO_GetFromObject(o)) TXO_SetCharsAlpha(t, entry, start, length, alpha);
}

void AI_TEXT2DCopyCharsToBank(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length, uint32_t key,
                              uint32_t index) {
    TEXT_tdst_Bank* bank = LoadedBank(key);
    if (!bank || !bank->pul_Offsets || !bank->puc_Text) return;
    // The first word of pul_Offsets is a count of its own and the offsets follow it, so the index
    // has to be below both counts before pul_Offsets[1 + index] may be read.
    if (index >= bank->ul_NbEntries || index >= bank->pul_Offsets[0]) return;
    uint32_t text_length;
    // The text block begins with its length in 4 bytes, and the offsets count from the byte after
    // them. puc_Text is a byte pointer, so the length is copied out rather than read through a
    // cast.
    std::memcpy(&text_length, bank->puc_Text, 4);
    const uint32_t offset = bank->pul_Offsets[1 + index];
    // An entry starting at or past the end has no byte to write. This also keeps end - offset
    // below from wrapping around, as both are unsigned.
    if (offset >= text_length) return;
    // The entry ends where the next one starts, or with the bank's text; an
    // out-of-order next offset is no bound to trust.
    uint32_t end = text_length;
    // The last entry has no next offset, so the same two counts are tested for index + 1 before it
    // is read.
    if (index + 1 < bank->ul_NbEntries && index + 1 < bank->pul_Offsets[0]) {
        const uint32_t next = bank->pul_Offsets[2 + index];
        // With a text length of 100, an entry at 40 and the next at 55, the end becomes 55, which
        // leaves room for 15 bytes.
        if (next > offset && next < end) end = next;
    }
    // TXO_GetChars is told no buffer size, so the buffer has to be large enough for the longest
    // range by itself.
    std::vector<char> codes(TXO_C_MaxChars + 1);
    const int32_t n = TXO_GetChars(o, entry, start, length, codes.data());
    // Must come before the cast below: -1 as unsigned would be a huge count, and the whole room of
    // the entry would be overwritten.
    if (n <= 0) return;
    // With room for 15 bytes, a range of 20 is cut to 15. A shorter range changes only the bytes
    // it covers; the rest of the entry keeps its old text.
    const uint32_t count = std::min(static_cast<uint32_t>(n), end - offset);
    std::memcpy(bank->puc_Text + 4 + offset, codes.data(), count);
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_TEXT2DTextSet(AI_Node* node) {
    const char* text = AI_TakeString();
    const int32_t entry = AI_TakeInt();
    // C++ leaves the order in which call arguments are evaluated open, so at most one take may
    // stand inside a call; the others need statements of their own before it.
    TXO_SetEntryText(TakeTarget(), entry, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharFlagsSet(AI_Node* node) {
    const uint32_t flags = static_cast<uint32_t>(AI_TakeInt());
    const int32_t position = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    // The target is taken in the condition, so it is consumed whether or not the object has a 2D
    // text. Of the flags only the low 16 bits go on.
    if (TextObject2D* t = TXO_GetFromObject(TakeTarget())) TXO_SetCharCode(t, entry, position, flags & 0xFFFF);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DColorSet(AI_Node* node) {
    // The script has only signed integers to pass; the cast keeps all 32 bits, so -1 arrives as
    // 0xFFFFFFFF.
    const uint32_t color = static_cast<uint32_t>(AI_TakeInt());
    const Range r = TakeRange();
    AI_EvalFunc_TEXT2DColorSet_C(TakeTarget(), r.entry, r.start, r.length, color);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsDelete(AI_Node* node) {
    const Range r = TakeRange();
    // This module function accepts the game object itself, so no 2D text is looked up here. Where
    // the module wants a TextObject2D, the handler or its direct body finds it first and skips the
    // call if there is none.
    TXO_DeleteChars(TakeTarget(), r.entry, r.start, r.length);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsPosSet(AI_Node* node) {
    // The vector is the script's last argument and so comes off before the range. Only x and y are
    // used; z is dropped.
    const MATH_tdst_Vector v = TakeVector();
    const Range r = TakeRange();
    TXO_SetCharsPosition(TakeTarget(), r.entry, r.start, r.length, v.x, v.y);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DTextAtSet(AI_Node* node) {
    const char* text = AI_TakeString();
    // The start sits between entry and text in the script's call. There is no length, so TakeRange
    // does not fit here.
    const int32_t start = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryTextAt(TakeTarget(), entry, start, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsSizeSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const Range r = TakeRange();
    TXO_SetCharsSize(TakeTarget(), r.entry, r.start, r.length, v.x, v.y);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharCountGet(AI_Node* node) {
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // An object without 2D text and a negative entry both give -1. The negative entry is stopped
    // here and never reaches TXO_GetEntryCharCount.
    AI_PushInt(t && entry >= 0 ? TXO_GetEntryCharCount(t, entry) : -1);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DRangeMinGet(AI_Node* node) {
    const Range r = TakeRange();
    // Zeroed first, so the script receives a defined vector even if the query writes nothing.
    MATH_tdst_Vector v{};
    TXO_GetRangeMin(TakeTarget(), r.entry, r.start, r.length, &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DRangeMaxGet(AI_Node* node) {
    const Range r = TakeRange();
    MATH_tdst_Vector v{};
    TXO_GetRangeMax(TakeTarget(), r.entry, r.start, r.length, &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DRangeCenterGet(AI_Node* node) {
    const Range r = TakeRange();
    // Taken once and held, because both queries must look at the same object.
    OBJ_tdst_GameObject* o = TakeTarget();
    MATH_tdst_Vector lo{}, hi{};
    TXO_GetRangeMin(o, r.entry, r.start, r.length, &lo);
    TXO_GetRangeMax(o, r.entry, r.start, r.length, &hi);
    // The midpoint of the two corners: a minimum of (10, 20, 0) and a maximum of (30, 60, 0) give
    // (20, 40, 0).
    PushVector({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f});
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DLineStartGet(AI_Node* node) {
    const int32_t line = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // The answer -1 stands for an object without 2D text as well as for a missing entry, which
    // LineStart reports the same way.
    AI_PushInt(t ? LineStart(t, entry, line) : -1);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DPosSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const int32_t entry = AI_TakeInt();
    // The address is that of a local copy, so it is good only for the length of this call.
    AI_EvalFunc_TEXT2DPosSet_C(TakeTarget(), entry, &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DPosGet(AI_Node* node) {
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // A null pointer here leads to the zero vector below, so a script cannot tell a missing
    // position from one that really is at the origin.
    const float* p = t ? TXO_GetEntryPositionPtr(t, entry) : nullptr;
    PushVector(p ? MATH_tdst_Vector{p[0], p[1], p[2]} : MATH_tdst_Vector{0, 0, 0});
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DFlagsSet(AI_Node* node) {
    const int32_t flags = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    // The direct body narrows the flags to 16 bits, so script calls and direct calls store the
    // same value.
    AI_EvalFunc_TEXT2DFlagsSet_C(TakeTarget(), entry, flags);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DFlagsGet(AI_Node* node) {
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // With no 2D text the answer is 0, the same as for an entry with no flag set.
    AI_PushInt(t ? static_cast<int32_t>(TXO_GetEntryFlags(t, entry)) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DAlignSet(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    // Each cast keeps the low byte only: 256 becomes 0 and -1 becomes 255.
    TXO_SetEntryAlign(TakeTarget(), entry, static_cast<uint8_t>(a), static_cast<uint8_t>(b));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DWrapSet(AI_Node* node) {
    const float wrap = AI_TakeFloat();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryWrap(TakeTarget(), entry, wrap);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DScaleSet(AI_Node* node) {
    const uint32_t scale = static_cast<uint32_t>(AI_TakeInt());
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryScale(TakeTarget(), entry, scale);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DScaleXYSet(AI_Node* node) {
    // Five integers in a row, so nothing but the order tells them apart; taken from d back to
    // entry, they go on in the script's own order.
    const int32_t d = AI_TakeInt();
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryScaleXY(TakeTarget(), entry, a, b, c, d);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DBoxSet(AI_Node* node) {
    // The second vector comes off first; the names restore the script's order for the call.
    const MATH_tdst_Vector b = TakeVector();
    const MATH_tdst_Vector a = TakeVector();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryBox(TakeTarget(), entry, &a, &b);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DNumberSet(AI_Node* node) {
    // The kind of each take has to match the argument at that place: an integer, then a float,
    // then the entry.
    const int32_t decimals = AI_TakeInt();
    const float number = AI_TakeFloat();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryNumber(TakeTarget(), entry, number, decimals);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DNumberAtSet(AI_Node* node) {
    const int32_t decimals = AI_TakeInt();
    const float number = AI_TakeFloat();
    // The start comes before the number in the script's call, so it is taken after it.
    const int32_t start = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryNumberAt(TakeTarget(), entry, start, number, decimals);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsMove(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_MoveChars(TakeTarget(), entry, a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DWordSelect(AI_Node* node) {
    const int32_t b = AI_TakeInt();
    const int32_t a = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_GetCharsOffset(TakeTarget(), entry, a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DSelectionSet(AI_Node* node) {
    const Range r = TakeRange();
    TXO_SetSelection(TakeTarget(), r.entry, r.start, r.length);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DFlaggedCharsCount(AI_Node* node) {
    const Range r = TakeRange();
    AI_PushInt(TXO_CountFlaggedChars(TakeTarget(), r.entry, r.start, r.length));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsCount(AI_Node* node) {
    // The mark follows the range in the script's call and so has to be off before TakeRange runs.
    const int32_t mark = AI_TakeInt();
    const Range r = TakeRange();
    AI_PushInt(TXO_CountChars(TakeTarget(), r.entry, r.start, r.length, mark));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharFlagsGet(AI_Node* node) {
    const int32_t position = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // Pushes the code word as the module returns it; TEXT2DFontGet reads the same word but cuts a
    // single byte out of it.
    AI_PushInt(t ? static_cast<int32_t>(TXO_GetCharCode(t, entry, position)) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DFontSet(AI_Node* node) {
    // Two arguments follow the range, first the font and then the selector, so they come off in
    // the opposite order.
    const int32_t selector = AI_TakeInt();
    const int32_t font = AI_TakeInt();
    const Range r = TakeRange();
    if (TextObject2D* t = TXO_GetFromObject(TakeTarget())) {
        TXO_SetCharsFont(t, r.entry, r.start, r.length, font, selector);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DCharsGet(AI_Node* node) {
    AI_TextRef destination;
    // The argument is the address of a text reference. Its key and index are copied out at once,
    // so the later takes cannot affect them; together they name the bank entry to be written.
    std::memcpy(&destination, TakeAddress(), sizeof destination);
    const Range r = TakeRange();
    OBJ_tdst_GameObject* o = TakeTarget();
    AI_TEXT2DCopyCharsToBank(o, r.entry, r.start, r.length, destination.ul_Key, destination.ul_Index);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DColorMaskedSet(AI_Node* node) {
    const uint32_t color = static_cast<uint32_t>(AI_TakeInt());
    const Range r = TakeRange();
    // Unlike TEXT2DColorSet this hands the object straight to the module instead of going through
    // a direct body.
    TXO_SetCharsColorMasked(TakeTarget(), r.entry, r.start, r.length, color);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DColorGet(AI_Node* node) {
    const int32_t position = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // The answer 0 can mean no 2D text or a color word that is 0.
    AI_PushInt(t ? static_cast<int32_t>(TXO_ReadCharColor(t, entry, position)) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DAlphaSet(AI_Node* node) {
    const uint32_t alpha = static_cast<uint32_t>(AI_TakeInt());
    const Range r = TakeRange();
    AI_EvalFunc_TEXT2DAlphaSet_C(TakeTarget(), r.entry, r.start, r.length, alpha);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DRelayout(AI_Node* node) {
    const Range r = TakeRange();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // The entry is checked first because both resolving calls below work on it.
    if (t && TXO_GetEntry(t, r.entry)) {
        // The start is resolved before the length, since the length is worked out from the
        // resolved start; using the raw r.start there could measure from another place than the
        // layout begins.
        const int32_t start = TXO_ResolveRangeStart(t, r.entry, r.start);
        TXO_Layout(t, r.entry, start, TXO_ResolveRangeLength(t, r.entry, start, r.length));
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DFontGet(AI_Node* node) {
    // The last argument has no use here but must still be taken, or position and entry would each
    // be read from the wrong argument.
    AI_TakeInt();
    const int32_t position = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TextObject2D* t = TXO_GetFromObject(TakeTarget());
    // The font is the second byte of the character's code word.
    AI_PushInt(t ? static_cast<int32_t>((TXO_GetCharCode(t, entry, position) >> TXO_C_Char_FontShift) & 0xFF) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DOffsetsSet(AI_Node* node) {
    // y follows x in the script's call and so comes off first.
    const int32_t y = AI_TakeInt();
    const int32_t x = AI_TakeInt();
    const Range r = TakeRange();
    if (TextObject2D* t = TXO_GetFromObject(TakeTarget())) TXO_SetCharsOffsets(t, r.entry, r.start, r.length, x, y);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DEffectAdd(AI_Node* node) {
    const int32_t d = AI_TakeInt();
    const int32_t c = AI_TakeInt();
    const int32_t b = AI_TakeInt();
    // The kind is the script's first argument and the last integer to come off; the target follows
    // it.
    const uint32_t kind = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(TXO_AddEffect(TakeTarget(), kind, b, c, d));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DEffectRemove(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    TXO_RemoveEffect(TakeTarget(), id);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DEffectParamSet(AI_Node* node) {
    // The value goes on as 32 raw bits; TEXT2DEffectRefSet is the variant whose value is a float.
    const uint32_t value = static_cast<uint32_t>(AI_TakeInt());
    const int32_t code = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    TXO_SetEffectParam(TakeTarget(), id, code, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DEffectRefSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t code = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    TXO_SetEffectReal(TakeTarget(), id, code, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DGlobalStringSet(AI_Node* node) {
    const char* text = AI_TakeString();
    const int32_t slot = AI_TakeInt();
    // Both arguments are already taken when the text is tested, so a null text leaves the stack as
    // a normal call does and the slot keeps its string. No target is taken, because these strings
    // belong to no object.
    if (text) TXO_SetGlobalString(slot, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DGlobalStringCharSet(AI_Node* node) {
    const int32_t character = AI_TakeInt();
    const int32_t index = AI_TakeInt();
    const int32_t slot = AI_TakeInt();
    // Only the low byte is stored: 321, which is 0x141, becomes 0x41, the letter A.
    TXO_SetGlobalStringChar(slot, index, static_cast<char>(character & 0xFF));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DClear(AI_Node* node) {
    TXO_ClearAll(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DIntAtSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t start = AI_TakeInt();
    const int32_t entry = AI_TakeInt();
    TXO_SetEntryIntAt(TakeTarget(), entry, start, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DDrawOnObject(AI_Node* node) {
    const char* text = AI_TakeString();
    // The object is an ordinary argument here, taken with TakeObject rather than as the call's
    // target. Drawing needs both it and the text, so a null in either place does nothing.
    OBJ_tdst_GameObject* mesh = TakeObject();
    if (mesh && text) TXO_DrawTextOnObjectAll(mesh, text);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DDrawOnObjectLength(AI_Node* node) {
    // The length is the last argument and comes off first; it is passed on as the script gave it.
    const int32_t length = AI_TakeInt();
    const char* text = AI_TakeString();
    OBJ_tdst_GameObject* mesh = TakeObject();
    if (mesh && text) TXO_DrawTextOnObject(mesh, text, length);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXT2DKeyRegister(AI_Node* node) {
    // The key is the only argument; no target is involved, as the registration is not tied to an
    // object.
    TXO_RegisterKey(TakeWord());
    return node + 1;
}
