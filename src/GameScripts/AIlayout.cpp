/*
 * Serves the layout tables in two ways: it checks a table against itself, and it compares a table
 * with the variable set of a live instance. The self-check takes sizes from the table's types and
 * dimensions, then sorts by offset to find overlaps. The instance check never looks at types; it
 * pairs name hashes and offsets, so it can accept a model it has not met. Nothing here keeps state
 * or changes a table, so the functions can be called in any order.
 */
#include "GameScripts/AIlayout.h"

#include <algorithm>
#include <cstring>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "PCShell/PCchunks.h"

// Neither the wanted name nor a name in the table may be null, since strcmp reads both. The result
// points into the table's own array and lasts as long as that does.
const AI_tdst_LayoutVar* AI_pst_LayoutFind(const AI_tdst_ModelLayout& layout, const char* name) {
    for (const AI_tdst_LayoutVar& v : layout.vars)
        if (std::strcmp(v.sz_Name, name) == 0) return &v;
    return nullptr;
}

int16_t AI_w_LayoutTypeNumber(AI_LayoutType t) {
    switch (t) {
        case AI_LayoutType::Int: return AI_C_Type_Int;
        case AI_LayoutType::Float: return AI_C_Type_Float;
        case AI_LayoutType::Vector: return AI_C_Type_Vector;
        case AI_LayoutType::Object: return AI_C_Type_GameObject;
        case AI_LayoutType::Function: return AI_C_Type_Function;
        case AI_LayoutType::Model: return AI_C_Type_Model;
        case AI_LayoutType::Text: return AI_C_Type_Text;
        case AI_LayoutType::SoundEvent: return AI_C_Type_SoundEvent;
        case AI_LayoutType::Message: return AI_C_Type_Message;
    }
    // Reached only for a value outside the enumeration, as each enumerator returns above.
    return AI_C_Type_Int;
}

// Collects faults instead of stopping at the first. A faulty variable stays in the later checks,
// so one bad row can yield several texts.
std::vector<std::string> AI_LayoutFaults(const AI_tdst_ModelLayout& layout) {
    // A variable set keeps 30 bytes of a name, the last one taken as 0.
    constexpr size_t kMaxName = 29;
    std::vector<std::string> faults;
    const std::string model = layout.sz_Name ? layout.sz_Name : "?";
    auto fault = [&](const std::string& text) { faults.push_back(model + ": " + text); };

    std::vector<const AI_tdst_LayoutVar*> by_offset;
    for (const AI_tdst_LayoutVar& v : layout.vars) {
        const std::string name = v.sz_Name ? v.sz_Name : "";
        if (name.empty() || name.size() > kMaxName) fault("\"" + name + "\" is not a name a variable set can hold");
        // Summed in 64 bits so that an offset near the 32-bit limit cannot wrap and pass the
        // bounds test. A Float array with first dimension 3 at +20 takes 4 + 3 * 4 = 16 bytes and
        // ends at 36.
        const int64_t end = int64_t{v.i_Offset} + AI_ul_LayoutVarBytes(v);
        if (v.i_Offset < 0 || v.i_Offset % 4 || end > int64_t{layout.ul_BufferSize}) {
            fault(name + " at +" + std::to_string(v.i_Offset) + " does not lie on a word within the " +
                  std::to_string(layout.ul_BufferSize) + "-byte buffer");
        }
        // The size calculation treats a zero first dimension as a scalar, so the second would be
        // silently left out of the extent.
        if (v.uw_Dim1 && !v.uw_Dim0) fault(name + " has a second dimension without a first");
        by_offset.push_back(&v);
    }
    // Names are compared pair by pair because the rows are in no name order; a name used three
    // times gives three faults.
    for (size_t i = 0; i < by_offset.size(); ++i) {
        for (size_t j = i + 1; j < by_offset.size(); ++j) {
            const char* a = by_offset[i]->sz_Name;
            const char* b = by_offset[j]->sz_Name;
            if (a && b && std::strcmp(a, b) == 0) fault(std::string(a) + " is named twice");
        }
    }
    // Stable, so of two variables at the same offset the one listed first is reported as the one
    // overlapped.
    std::stable_sort(by_offset.begin(), by_offset.end(),
                     [](const AI_tdst_LayoutVar* a, const AI_tdst_LayoutVar* b) { return a->i_Offset < b->i_Offset; });
    // Sorted by offset, a variable overlaps a later one only if it overlaps
    // the next; the furthest end so far catches one that spans several.
    const AI_tdst_LayoutVar* furthest = nullptr;
    int64_t furthest_end = 0;
    for (const AI_tdst_LayoutVar* v : by_offset) {
        // Strictly less, so neighbours may touch: an Int at +0 ends at 4 and the next may start at
        // +4.
        if (furthest && v->i_Offset < furthest_end) {
            fault(std::string(v->sz_Name ? v->sz_Name : "") + " at +" + std::to_string(v->i_Offset) + " overlaps " +
                  (furthest->sz_Name ? furthest->sz_Name : "") + " at +" + std::to_string(furthest->i_Offset));
        }
        const int64_t end = int64_t{v->i_Offset} + AI_ul_LayoutVarBytes(*v);
        // A Vector at +0 ends at 12. An Int at +4 ends at 8 and does not replace it, so an Int at
        // +8 is still caught against the Vector. The first variable is taken whatever its end,
        // since a negative offset can end below the initial 0.
        if (!furthest || end > furthest_end) {
            furthest = v;
            furthest_end = end;
        }
    }
    return faults;
}

// A layout without variables passes once the pointers and the buffer size do. Variables the set
// holds beyond the layout's do not matter.
bool AI_b_InstanceCarriesLayout(const AI_Instance* instance, const AI_tdst_ModelLayout& layout) {
    if (!instance || !instance->pc_VarsBuffer || !instance->pst_Model) return false;
    const AI_VarSet* set = instance->pst_Model->pst_VarSet;
    if (!set || set->ul_SizeBufferInit < layout.ul_BufferSize || !set->pst_VarsDes || !set->pst_NameHashes) return false;
    // A variable set keeps a name as a 30-byte field (hashed whole).
    constexpr size_t kNameBytes = 30;
    for (const AI_tdst_LayoutVar& v : layout.vars) {
        char field[kNameBytes] = {};
        // The hash covers all 30 bytes, so the zero fill after the name counts: leftover bytes
        // would change it. At most 29 characters are copied, which keeps the last byte 0.
        std::memcpy(field, v.sz_Name, std::min(std::strlen(v.sz_Name), kNameBytes - 1));
        const uint32_t hash = CRC32_Update(CRC32_gaul_Table, field, kNameBytes);
        // Descriptions and name hashes are parallel arrays, so one index must satisfy both tests.
        // The right name at another offset does not count.
        bool found = false;
        for (uint32_t i = 0; i < set->ul_NbVars && !found; ++i)
            found = set->pst_VarsDes[i].i_Offset == v.i_Offset && set->pst_NameHashes[i].ul_Hash == hash;
        if (!found) return false;
    }
    return true;
}
