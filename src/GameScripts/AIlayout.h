#pragma once
// Variable-layout tables of the compiled script models. Compiled code reaches
// a model's variables at fixed byte offsets of its instance's buffer; one
// table per model, kept beside the model, is where those offsets live. The
// data tools write the model's variable set from the same table, and tests
// check that no two variables overlap.
//
// An array variable's offset is that of its header (one dimension word per
// dimension); its elements follow the header (AI_ArrayElement1/2).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/AIinterp/Sources/AIstruct.h"

enum class AI_LayoutType : uint8_t {
    Int,       // 32-bit signed (booleans, ids, states)
    Float,     // 32-bit float (times on the script clock)
    Vector,    // three floats
    Object,    // 32-bit object reference: 0, 1, 2 or an engine address
    Function,  // 32-bit function reference
    Model,     // 32-bit model reference
    Text,      // text reference: text-file key, then entry index
    SoundEvent, // 32-bit sound-event id
    Message     // a 52-byte script message, as stored (starts cleared)
};

// Initial value of a variable (every element of an array starts with it).
struct AI_tdst_LayoutInit {
    // Int, Object (0 none, 1 hero, 2 companion), keys of references (a text
    // reference's file key; its index starts at 0)
    int32_t i_Int = 0;
    float af_Float[3] = {0.0f, 0.0f, 0.0f};  // Float uses [0]; Vector all three
};

struct AI_tdst_LayoutVar {
    const char* sz_Name;
    int32_t i_Offset;  // bytes from the start of the variable buffer
    AI_LayoutType e_Type;
    uint16_t uw_Dim0 = 0;  // 0: a scalar; else the first dimension
    uint16_t uw_Dim1 = 0;  // 0: one dimension at most
    AI_tdst_LayoutInit st_Init{};
    uint16_t uw_Flags = 0;  // AI_C_VarFlag_Saved, AI_C_VarFlag_ResetGlobal
};

struct AI_tdst_ModelLayout {
    const char* sz_Name;      // the model's name, as its Tarvo->fn_ form uses it
    uint32_t ul_ModelKey;     // key of the model's script data (0 when the model has none yet)
    uint32_t ul_BufferSize;   // bytes of the variable buffer: above every variable's end
    std::span<const AI_tdst_LayoutVar> vars;
};

// Bytes a variable takes in the buffer, header included.
inline uint32_t AI_ul_LayoutElemSize(AI_LayoutType t) {
    if (t == AI_LayoutType::Message) return 52u;
    return t == AI_LayoutType::Vector ? 12u : t == AI_LayoutType::Text ? 8u : 4u;
}
inline uint32_t AI_ul_LayoutVarBytes(const AI_tdst_LayoutVar& v) {
    if (v.uw_Dim0 == 0) return AI_ul_LayoutElemSize(v.e_Type);
    const uint32_t dims = v.uw_Dim1 ? 2u : 1u;
    const uint32_t count = uint32_t{v.uw_Dim0} * (v.uw_Dim1 ? v.uw_Dim1 : 1u);
    return dims * 4u + count * AI_ul_LayoutElemSize(v.e_Type);
}

// The variable of a layout with that name; null when it has none.
const AI_tdst_LayoutVar* AI_pst_LayoutFind(const AI_tdst_ModelLayout& layout, const char* name);

// The type number a variable of that type has in a variable set (.ova).
int16_t AI_w_LayoutTypeNumber(AI_LayoutType t);

// What is wrong with a layout, one text per fault: two variables that
// overlap, a variable that is not on a 4-byte boundary or does not end
// within ul_BufferSize, a name used twice, empty or longer than a variable
// set keeps (29 characters). Empty when the layout is sound. Every model's
// table is checked with it by its tests.
std::vector<std::string> AI_LayoutFaults(const AI_tdst_ModelLayout& layout);

// True when the instance's variable set carries every variable of the
// layout: a block large enough, and for each variable one of that name
// (its name hash) at its offset. Compiled code that is handed an object of
// a model it does not know asks this before it reads the layout's offsets.
bool AI_b_InstanceCarriesLayout(const AI_Instance* instance, const AI_tdst_ModelLayout& layout);

// ------------------------------------------------------------------ registry
// The tables by model name, for the data tools (a variable set written from a
// layout names it) and for tests. Each model's table is listed once in
// AIlayouts.cpp.
const AI_tdst_ModelLayout* AI_pst_FindModelLayout(std::string_view name);
// Every listed table.
std::span<const AI_tdst_ModelLayout* const> AI_ModelLayouts();
// Further tables that only tests list, searched after the game's; null (the
// default) for none, else ended by a null entry.
extern const AI_tdst_ModelLayout* const* AI_gppst_TestModelLayouts;
