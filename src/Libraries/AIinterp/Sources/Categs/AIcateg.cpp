// Node categories: constants, keywords, script functions, fields, local and
// instance variables (scalars and array elements), text references, the
// played event's data word and calls of script-defined functions.

#include "Libraries/AIinterp/Sources/Categs/AIcateg.h"

#include <cstring>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PClog.h"

#define AI_C_SrcCateg "Libraries\\AIinterp\\Sources\\Categs\\AIcateg"

namespace {

// Nodes lie one behind the other in memory, so stepping the pointer is all a handler without
// control flow has to return.
inline AI_Node* Next(AI_Node* node) { return node + 1; }

// Locals of a script-defined function raise the high-water mark of its frame.
inline void NoteLocal(uint64_t end) {
    // Call places a nested frame behind this mark, so a local that is used without being noted
    // could be overwritten by the callee. At level 0 no mark is kept.
    if (AI_gi_FunctionStackLevel > 0 && end > AI_gul_SizeLocalStack) AI_gul_SizeLocalStack = static_cast<uint32_t>(end);
}

// The address of `size` bytes at `offset` in the running frame, checked
// against the local stack.
uint8_t* LocalAddress(int64_t offset, uint64_t size) {
    // The sum is made in 64 bits so that a large offset cannot wrap back into the stack. The
    // negative offset is refused on its own, since a frame far enough up would otherwise hide it.
    const int64_t start = int64_t{AI_gul_LocalFrame} + offset;
    if (offset < 0 || start < 0 || uint64_t(start) + size > AI_C_LocalStackSize) {
        AI_BadAddress(__LINE__, "local variable");
    }
    return AI_gac_LocalStack + start;
}

// The target instance's variables buffer and its size; the target pair is
// reset as every handler that acts on the target does.
uint8_t* TargetVariables(uint32_t* size) {
    // The instance is read before the reset, which changes the target pair. The reset comes before
    // the checks, so it takes place whatever they find.
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    if (!instance || !instance->pc_VarsBuffer || !instance->pst_Model || !instance->pst_Model->pst_VarSet) {
        AI_BadAddress(__LINE__, "instance variables");
    }
    *size = instance->pst_Model->pst_VarSet->ul_SizeBufferInit;
    return instance->pc_VarsBuffer;
}

// Accepts the half-open range [offset, offset + size) within limit: with limit 16 and size 4,
// offset 12 passes (16) and 13 fails (17). A negative offset is tested first because the unsigned
// cast would turn it into a huge number.
uint8_t* Checked(uint8_t* base, uint64_t limit, int64_t offset, uint64_t size) {
    if (offset < 0 || uint64_t(offset) + size > limit) AI_BadAddress(__LINE__, "variable storage");
    return base + offset;
}

// The type comes straight from the node, so it is range checked here before the handlers use it to
// look up a size or push a value.
int ElementType(const AI_Node* node) {
    const int type = node->w_Param;
    if (type < 0 || type >= AI_C_NumTypes) AI_BadAddress(__LINE__, "type index");
    return type;
}

// Element offset inside an array's storage (dimension words first), from the
// indexes on the stack; every word read and the element itself are checked
// against [0, limit) of the storage that starts at base + offset.
int64_t ElementOffset(const uint8_t* base, uint64_t limit, int64_t offset, int dims, uint32_t size) {
    int64_t idx[3] = {0, 0, 0};
    // The last index was pushed last and is popped first, hence the loop from the top down; idx[0]
    // ends up as the slowest varying index.
    for (int d = dims - 1; d >= 0; --d) idx[d] = AI_TakeInt();
    // The dimension words are checked before they are read, as they come from the same storage as
    // the element and may not fit either.
    Checked(const_cast<uint8_t*>(base), limit, offset, uint64_t(dims) * 4);
    uint32_t word[3] = {0, 0, 0};
    std::memcpy(word, base + offset, size_t(dims) * 4);
    int64_t element = 0;
    if (dims == 1) element = idx[0];
    if (dims == 2) element = idx[1] + idx[0] * int64_t{word[1]};
    // The first dimension word takes no part in the sum. With two dimensions, words {3, 5},
    // indexes 2 and 4 and 4-byte elements, the element is 4 + 2 * 5 = 14, so it lies at offset + 8
    // + 56.
    if (dims == 3) element = idx[2] + (idx[1] + idx[0] * int64_t{word[1]}) * int64_t{word[2]};
    const int64_t at = offset + dims * 4 + element * int64_t{size};
    if (at < 0 || uint64_t(at) + size > limit) AI_BadAddress(__LINE__, "array element");
    return at;
}

AI_Node* Constant(AI_Node* node) {
    // The cast keeps the 32 bits of l_Value as they are; the type beside them decides how they are
    // read later.
    AI_PushWord(static_cast<uint32_t>(node->l_Value), ElementType(node));
    return Next(node);
}

AI_Node* Keyword(AI_Node* node) {
    if (node->w_Param < 0 || node->w_Param >= AI_C_NbKeywords) AI_BadAddress(__LINE__, "keyword index");
    // The handler's result is passed on unchanged, so a keyword can send the walk to a node other
    // than the next one.
    return AI_gast_Keywords[node->w_Param].pfn_Handler(node);
}

AI_Node* Function(AI_Node* node) {
    // w_Param is used directly as the position in the table, so the order of AI_gast_Functions is
    // part of the script format. Fields work the same way.
    if (node->w_Param < 0 || node->w_Param >= AI_C_NbFunctions) AI_BadAddress(__LINE__, "function index");
    return AI_gast_Functions[node->w_Param].pfn_Handler(node);
}

AI_Node* Field(AI_Node* node) {
    if (node->w_Param < 0 || node->w_Param >= AI_C_NbFields) AI_BadAddress(__LINE__, "field index");
    return AI_gast_Fields[node->w_Param].pfn_Handler(node);
}

AI_Node* Local(AI_Node* node) {
    const int type = ElementType(node);
    const uint32_t size = AI_ul_TypeSize(type);
    uint8_t* p = LocalAddress(node->l_Value, size);
    // Must follow LocalAddress, which has refused a negative l_Value; cast to unsigned here, it
    // would give a meaningless mark.
    NoteLocal(uint64_t(node->l_Value) + size);
    // The entry names the local's own storage instead of holding a separate value, so whatever
    // acts on the entry acts on the variable.
    AI_PushReference(type, p);
    return Next(node);
}

AI_Node* LocalArray(AI_Node* node, int dims) {
    const int type = ElementType(node);
    const uint32_t size = AI_ul_TypeSize(type);
    // The frame is compared with the stack size because the limit passed to ElementOffset below is
    // an unsigned difference that would wrap if the frame lay past the end.
    if (node->l_Value < 0 || uint64_t(AI_gul_LocalFrame) > AI_C_LocalStackSize) AI_BadAddress(__LINE__, "local array");
    NoteLocal(uint64_t(node->l_Value) + size);
    uint8_t* frame = AI_gac_LocalStack + AI_gul_LocalFrame;
    // Offsets count from the frame, so the limit is what remains of the stack behind the frame's
    // start.
    const int64_t at = ElementOffset(frame, AI_C_LocalStackSize - AI_gul_LocalFrame, node->l_Value, dims, size);
    AI_PushReference(type, frame + at);
    return Next(node);
}

AI_Node* LocalArray1(AI_Node* node) { return LocalArray(node, 1); }
AI_Node* LocalArray2(AI_Node* node) { return LocalArray(node, 2); }
AI_Node* LocalArray3(AI_Node* node) { return LocalArray(node, 3); }

AI_Node* Var(AI_Node* node) {
    const int type = ElementType(node);
    const uint32_t size = AI_ul_TypeSize(type);
    uint32_t limit;
    // This also resets the target, so it may be called once per node: a second call would no
    // longer see the instance the node was aimed at.
    uint8_t* vars = TargetVariables(&limit);
    AI_PushReference(type, Checked(vars, limit, node->l_Value, size));
    return Next(node);
}

AI_Node* VarArray(AI_Node* node, int dims) {
    const int type = ElementType(node);
    const uint32_t size = AI_ul_TypeSize(type);
    uint32_t limit;
    uint8_t* vars = TargetVariables(&limit);
    const int64_t at = ElementOffset(vars, limit, node->l_Value, dims, size);
    AI_PushReference(type, vars + at);
    return Next(node);
}

AI_Node* VarArray1(AI_Node* node) { return VarArray(node, 1); }
AI_Node* VarArray2(AI_Node* node) { return VarArray(node, 2); }
AI_Node* VarArray3(AI_Node* node) { return VarArray(node, 3); }

AI_Node* Text(AI_Node* node) {
    alignas(8) uint32_t ref[AI_C_SlotSize / 4] = {};
    ref[0] = static_cast<uint32_t>(node->l_Value);
    // The inner cast extends the sign before the bits are stored: a w_Param of -1 becomes
    // 0xFFFFFFFF, not 0x0000FFFF. The rest of the slot stays zero.
    ref[1] = static_cast<uint32_t>(static_cast<int32_t>(node->w_Param));
    AI_PushValue(ref, AI_C_TypeIndex_Text);
    return Next(node);
}

// Writes the dimension words at the start of a local array, where ElementOffset looks for them.
// The stack holds the count on top, then the words, with the first word nearest the top.
AI_Node* LocalDims(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    if (n < 0 || n > 3 * 1024) AI_BadAddress(__LINE__, "array dimensions");
    // The whole run of words is checked once before the first is popped, so the loop can write
    // without checks of its own.
    uint8_t* p = LocalAddress(node->l_Value, uint64_t(n) * 4);
    NoteLocal(uint64_t(node->l_Value) + uint64_t(n) * 4);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = AI_TakeInt();
        std::memcpy(p + size_t(i) * 4, &v, 4);
    }
    return Next(node);
}

AI_Node* EventData(AI_Node* node) {
    AI_PushWord(EVE_GetPlayedEventData(), ElementType(node));
    return Next(node);
}

void PushFrame() {
    // The level is tested before the write, since it is also the index of the slot about to be
    // filled.
    if (AI_gi_CallFrameLevel >= AI_C_CallFrames) {
        AI_RunFail(AI_C_SrcCateg, __LINE__, "AI_gi_CallFrameLevel < 4096", "AI Engine Error: too many nested calls");
    }
    // The values are listed in the order of the struct's fields. A context pointer added here must
    // be restored in RestoreFrame too, or a call would leak the callee's value into its caller.
    AI_gast_CallFrames[AI_gi_CallFrameLevel++] = {AI_gpst_CurrentFunction, AI_gpst_CurrentInstance,
                                                  AI_gpst_TargetInstance,  AI_gpul_CurrentNodeHolder,
                                                  AI_gpst_CurrentGameObject, AI_gpst_TargetGameObject};
}

void RestoreFrame(const AI_tdst_CallFrame& f) {
    AI_gpst_CurrentFunction = f.pst_Function;
    AI_gpst_CurrentInstance = f.pst_CurrentInstance;
    AI_gpst_TargetInstance = f.pst_TargetInstance;
    AI_gpul_CurrentNodeHolder = f.pul_NodeHolder;
    AI_gpst_CurrentGameObject = f.pst_CurrentObject;
    AI_gpst_TargetGameObject = f.pst_TargetObject;
}

// Needs a frame on the stack, since the level is not tested; Call pairs its two pushes with two
// pops.
void PopFrame() { RestoreFrame(AI_gast_CallFrames[--AI_gi_CallFrameLevel]); }

// Runs a script-defined function: the arguments are walked in the caller's context, the body in
// the target's context with a local frame of its own, and then every global that the call moved is
// put back. The result is the node behind the argument list, or a hold code when the node budget
// runs out.
AI_Node* Call(AI_Node* node) {
    const int index = node->w_Param;
    AI_DynAIFunctionTT* record =
        index >= 0 && index < AI_i_DynAIFunctionTTLevel ? AI_gpast_DynAIFunctionTT[index] : nullptr;
    if (!record || !record->pst_Definition) {
        AI_RunFail(AI_C_SrcCateg, __LINE__, "AI_gpast_DynAIFunctionTT[_pst_Node->w_Param]", "Unknown function ID Ref");
    }

    // Two contexts are saved: first the one with the call's target, then the same one with the
    // target reset. The first serves the body, the second is what the caller goes on with.
    PushFrame();
    AI_ResetTarget();
    PushFrame();
    // Taken before the arguments are walked, so setting both back at the end drops the arguments
    // and whatever the body left on the stack.
    const uint32_t top = AI_gul_StackTop;
    const int32_t level = AI_gi_StackLevel;

    AI_Node* p = AI_WalkUntil(node + 1, AI_C_CatArgsEnd);
    if (AI_IsCode(p) || p->uc_Category != AI_C_CatArgsEnd) {
        // Resolution makes every call's argument list end; a code here is
        // the fuzzing budget running out.
        AI_gi_CallFrameLevel -= 2;
        // After the level drops by two, it indexes the first saved frame, so one restore undoes
        // both pushes.
        RestoreFrame(AI_gast_CallFrames[AI_gi_CallFrameLevel]);
        return AI_IsCode(p) ? p : AI_CodeNode(AI_C_CodeHold);
    }
    AI_Node* const after = p + 1;

    // The frame moves only now because the arguments had to read the caller's locals at the old
    // one.
    const uint32_t old_size = AI_gul_SizeLocalStack;
    const uint32_t old_frame = AI_gul_LocalFrame;
    AI_gul_SizeLocalStack = 0;
    if (AI_gi_FunctionStackLevel > 0) {
        // The callee starts behind the highest local the caller has used, plus a gap of 128: frame
        // 1000 with 40 bytes used gives 1168.
        AI_gul_LocalFrame = old_frame + old_size + 128;
        if (uint64_t{AI_gul_LocalFrame} + 200 >= AI_C_LocalStackSize) {
            AI_RunFail(AI_C_SrcCateg, __LINE__, "(AI_gul_SizeLocalStack + 200) < 10024",
                       "AI Engine Error: DynAIFunction:Local Dynamic stack is full");
        }
    } else {
        // At level 0 NoteLocal records nothing, so the old size says nothing about the caller, and
        // the frame starts at a fixed place.
        AI_gul_LocalFrame = AI_C_DynLocalStart;
    }
    if (AI_gi_FunctionStackLevel >= AI_C_MaxCallDepth) {
        AI_RunFail(AI_C_SrcCateg, __LINE__, "AI_gi_FunctionStackLevel < 4096", "AI Engine Error: too many nested calls");
    }
    AI_gapst_DynAIFunctionAtDepth[AI_gi_FunctionStackLevel] = record;
    AI_gi_FunctionStackLevel += 1;

    const int t = AI_gi_CallFrameLevel;
    RestoreFrame(AI_gast_CallFrames[t - 1]);
    // After the swap the frame with the call's target is on top and is restored for the body. The
    // pops at the end then finish with the frame whose target was reset.
    std::swap(AI_gast_CallFrames[t - 1], AI_gast_CallFrames[t - 2]);
    RestoreFrame(AI_gast_CallFrames[t - 1]);
    const AI_tdst_CallFrame& a = AI_gast_CallFrames[t - 1];
    const AI_tdst_CallFrame& b = AI_gast_CallFrames[t - 2];
    if (a.pst_TargetInstance != b.pst_TargetInstance || a.pst_TargetObject != b.pst_TargetObject) {
        // The saved targets differ when the call was aimed at something other than the reset
        // target. The body then runs with that instance and object as its own.
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance;
        AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject;
    }

    // A word that ends or suspends a track inside the body returns from it.
    const AI_Node* end = AI_WalkUntil(record->pst_Definition + 1, AI_C_CatDefinitionEnd);
    // Of the codes a body can end with, just an exhausted budget is handed to the caller's walk;
    // after any other the caller continues behind the argument list.
    const bool out_of_budget = AI_gb_NodeBudgetOn && AI_gull_NodeBudget == 0 && AI_IsCode(end);

    PopFrame();
    PopFrame();
    AI_gul_StackTop = top;
    AI_gi_StackLevel = level;
    AI_gi_FunctionStackLevel -= 1;
    AI_gapst_DynAIFunctionAtDepth[AI_gi_FunctionStackLevel] = nullptr;
    AI_gul_SizeLocalStack = old_size;
    AI_gul_LocalFrame = old_frame;
    return out_of_budget ? AI_CodeNode(AI_C_CodeHold) : after;
}

// Table entries for nodes that must not be executed point here, so reaching one stops the run with
// an error. AI_RunFail does not return, hence no result.
AI_Node* NotToBeRun(AI_Node*) { AI_RunFail(AI_C_SrcCateg, __LINE__, "0", "DEBUG", "Not suppose to be called"); }

}  // namespace

AI_Node* AI_SkipNode(AI_Node* node) { return node + 1; }

// The number in each entry is not its position: the list goes from 8 to 20 and later back to 16.
const AI_tdst_NodeEntry AI_gast_Categories[AI_C_NbCategories] = {
    {1, Constant},     {2, Keyword},     {3, Function},     {4, Field},      {5, Local},      {6, LocalArray1},
    {7, LocalArray2},  {8, LocalArray3}, {20, Var},         {21, VarArray1}, {22, VarArray2}, {23, VarArray3},
    {24, Text},        {25, LocalDims},  {26, EventData},   {27, Call},      {16, NotToBeRun}, {17, AI_SkipNode},
    {18, AI_SkipNode}, {28, NotToBeRun}, {29, NotToBeRun},  {31, AI_SkipNode},
};

// The 4 skips the single dimension word in front of the elements.
uint8_t* AI_ArrayElement1(int type, uint8_t* base, int32_t a) {
    return base + 4 + int64_t{a} * AI_ul_TypeSize(type);
}

uint8_t* AI_ArrayElement2(int type, uint8_t* base, int32_t a, int32_t b) {
    uint32_t w1;
    std::memcpy(&w1, base + 4, 4);
    // Here the fastest index comes first, the reverse of the order in ElementOffset. With words
    // {3, 5}, a = 4 and b = 2 the element is again 4 + 2 * 5 = 14.
    return base + 8 + (int64_t{a} + int64_t{b} * w1) * AI_ul_TypeSize(type);
}

uint8_t* AI_ArrayElement3(int type, uint8_t* base, int32_t a, int32_t b, int32_t c) {
    uint32_t w[3];
    std::memcpy(w, base, 12);
    return base + 12 + (int64_t{a} + (int64_t{b} + int64_t{c} * w[1]) * w[2]) * AI_ul_TypeSize(type);
}

// ------------------------------------------------------------------ fields
namespace {

// A field of the vector or message on top: the entry names the field in the
// same storage and the slot takes its value.
template <int Offset, int Type>
AI_Node* InnerField(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    const uint32_t outer = AI_ul_TypeSize(e->w_Type);
    // The field must end within the value it is taken from: a 4-byte field at offset 8 needs an
    // outer value of at least 12 bytes.
    if (Offset + AI_ul_TypeSize(Type) > outer) AI_BadAddress(__LINE__, "field of a smaller value");
    uint8_t* field = static_cast<uint8_t*>(e->p_Value) + Offset;
    alignas(16) uint8_t tmp[AI_C_SlotSize];
    // The value goes through tmp because the field may lie in the slot itself, where source and
    // destination could overlap.
    AI_CopyValue(Type, field, tmp);
    uint8_t* slot = static_cast<uint8_t*>(AI_TopSlot());
    std::memcpy(slot, tmp, AI_ul_TypeSize(Type));
    e->w_Type = Type;
    // A value computed in the slot has no storage to name: the field's value
    // now sits at the slot's start.
    e->p_Value = e->p_Value == slot ? slot : field;
    return node + 1;
}

// Replaces the object on top of the stack with a reference to a field of its parameter block, so
// the entry names the object's storage and not a copy.
template <int Offset, int Type>
AI_Node* ObjectField(AI_Node* node) {
    AI_TakeEntry();
    uint32_t value;
    // Taking the entry lowers the stack top to the slot it held, and its bytes stay there until
    // the next push. They have to be read before AI_PushReference below.
    std::memcpy(&value, AI_gac_ValueStack + AI_gul_StackTop, 4);
    OBJ_tdst_GameObject* o = AI_pst_ObjectFromValue(value);
    // The block is used only when the identity flag says the object has one and the extended part
    // exists; otherwise params is null and the run fails.
    OBJ_tdst_ScriptParams* params =
        o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_DesignStruct) && o->pst_Extended ? o->pst_Extended->pst_Design
                                                                                        : nullptr;
    if (!params) AI_BadAddress(__LINE__, "object without a parameter block");
    AI_PushReference(Type, reinterpret_cast<uint8_t*>(params) + Offset);
    return node + 1;
}

}  // namespace

// Field uses w_Param as the position here, not the number in the entry: 0 is 512, 11 is 523 and 12
// is 550. Inserting or moving an entry changes what existing nodes mean.
const AI_tdst_NodeEntry AI_gast_Fields[AI_C_NbFields] = {
    {512, InnerField<0, AI_C_TypeIndex_Float>},
    {513, InnerField<4, AI_C_TypeIndex_Float>},
    {514, InnerField<8, AI_C_TypeIndex_Float>},
    {515, InnerField<0, AI_C_TypeIndex_GameObject>},
    {516, InnerField<48, AI_C_TypeIndex_Int>},
    {517, InnerField<8, AI_C_TypeIndex_Vector>},
    {518, InnerField<20, AI_C_TypeIndex_Vector>},
    {519, InnerField<32, AI_C_TypeIndex_Float>},
    {520, InnerField<36, AI_C_TypeIndex_Float>},
    {521, InnerField<4, AI_C_TypeIndex_GameObject>},
    {522, InnerField<40, AI_C_TypeIndex_Int>},
    {523, InnerField<44, AI_C_TypeIndex_Int>},
    {550, ObjectField<0, AI_C_TypeIndex_Int>},
    {551, ObjectField<4, AI_C_TypeIndex_Int>},
    {552, ObjectField<8, AI_C_TypeIndex_Int>},
    {553, ObjectField<12, AI_C_TypeIndex_Float>},
    {554, ObjectField<16, AI_C_TypeIndex_Float>},
    {555, ObjectField<20, AI_C_TypeIndex_Vector>},
    {556, ObjectField<32, AI_C_TypeIndex_Vector>},
    {557, ObjectField<44, AI_C_TypeIndex_GameObject>},
    {558, ObjectField<48, AI_C_TypeIndex_GameObject>},
    {559, ObjectField<52, AI_C_TypeIndex_Data>},
    {560, ObjectField<56, AI_C_TypeIndex_Data>},
    {561, ObjectField<60, AI_C_TypeIndex_Text>},
    {562, ObjectField<68, AI_C_TypeIndex_Text>},
    {563, ObjectField<84, AI_C_TypeIndex_Int>},
    {564, ObjectField<76, AI_C_TypeIndex_Int>},
};
