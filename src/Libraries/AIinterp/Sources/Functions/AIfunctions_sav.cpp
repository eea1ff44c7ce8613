// The script clock, the script-time functions and the save-game script buffer.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

#include <cstring>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"

using namespace aiargs;

// Moves the global instance's saved variables into one fixed buffer and back, exchanges that
// buffer with the shell, and runs a script clock that stands still during pauses. Saving takes two
// calls in order: SAVVarsStore fills in the variables, then SAVSave adds the header and hands the
// buffer over. Loading mirrors this with SAVLoad, then SAVRestoreVars. Both directions walk the
// variables through ForSavedVars and so agree on their places. The clock is kept in float seconds
// and in integer microseconds, and pause and resume update both together.
uint8_t AI_gac_SaveBuffer[AI_C_SaveBufferSize];

namespace {

// ------------------------------------------------------------------ clock state
float g_paused_seconds = 0.0f;
// The same total of finished pauses as g_paused_seconds, in whole microseconds so that it does not
// lose precision as it grows. A pause still running is not yet included.
uint64_t g_paused_us = 0;
// Negative means no pause is running. 0.0 is a valid start time, which is why readers test for >=
// 0.
float g_pause_start_seconds = -1.0f;

// (code, completion percent) of every level, in menu order.
constexpr uint16_t kLevels[][2] = {
    {0, 0},     {11, 2},    {111, 5},   {112, 7},   {121, 10},  {131, 12},  {141, 14},  {151, 17},  {211, 19},
    {212, 21},  {213, 24},  {221, 28},  {223, 28},  {222, 33},  {241, 33},  {242, 33},  {243, 33},  {244, 40},
    {251, 43},  {252, 46},  {253, 46},  {261, 50},  {312, 52},  {321, 55},  {322, 57},  {331, 60},  {341, 62},
    {351, 65},  {352, 65},  {511, 69},  {513, 71},  {611, 75},  {614, 75},  {621, 79},  {721, 81},  {731, 83},
    {761, 83},  {811, 90},  {812, 90},  {813, 93},  {814, 95},  {821, 98},
};
// The lookups below use the literal 42 as their bound, so a row added or removed means changing
// them together with this check.
static_assert(sizeof kLevels / sizeof kLevels[0] == 42);

// Offsets are in bytes and are not checked against the buffer size. The copy keeps the machine's
// byte order and needs no alignment.
void Put(uint32_t offset, uint32_t value) { std::memcpy(AI_gac_SaveBuffer + offset, &value, 4); }
uint32_t Get(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, AI_gac_SaveBuffer + offset, 4);
    return v;
}

// ------------------------------------------------------------------ saved variables
// Key-holding values leave the game as keys and come back through the
// loader, so that a save never carries an address into the game.
bool HoldsAddress(int type_number) {
    return type_number == AI_C_Type_Function || type_number == AI_C_Type_GameObject ||
           type_number == AI_C_Type_Model || type_number == AI_C_Type_Data;
}

// Turns one live 32-bit value into the form kept in a save. FromSaved is its counterpart, so a
// change to the special values here has to be matched there.
uint32_t ToSaved(int type_number, uint32_t value) {
    if (HoldsAddress(type_number)) {
        // These values are stored as they are, without a key lookup.
        if (value == 0 || value == 1 || value == 2 || value == 0xFFFFFFFFu) return value;
        const uint32_t key = LOA_GetKeyFromAddress(value);
        // An address the loader has no key for is saved as 0 and therefore comes back as 0.
        return key == BIG_C_InvalidKey ? 0 : key;
    }
    // A sound event: its key while sound is off, else its handle, which with
    // the event ids in use is the key's low bits.
    if (!RUXA_IsSoundOn() || value == 0 || (value & 0xF0000000u) == 0xF0000000u) return value;
    // With editor ids the top four bits are set to mark the value as a key: 0x00001234 becomes
    // 0xF0001234. Without them the handle cannot be turned back into a key, and 0 is saved.
    return RUXA_gb_UseEditorIds ? (value | 0xF0000000u) : 0;
}

uint32_t FromSaved(int type_number, uint32_t value) {
    if (value == 0 || value == 0xFFFFFFFFu) return value;
    if (HoldsAddress(type_number)) {
        // For a game object 1 and 2 are plain values, not keys, so they skip the lookup.
        if (type_number == AI_C_Type_GameObject && (value == 1 || value == 2)) return value;
        // Two steps: the key is first turned into a position, then the position into an address.
        // If that yields no address, the variable gets 0 and not the failure code.
        const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(value));
        return address == BIG_C_InvalidKey ? 0 : address;
    }
    // A sound value without the marked top four bits is not a key that could be resolved, so it
    // comes back as 0.
    if ((value & 0xF0000000u) != 0xF0000000u) return 0;
    return AI_ResolveKey(AI_C_Type_SoundEvent, value);
}

// Walks the saved variables of the global instance: calls f(descriptor,
// buffer offset, bytes of dimension words, element count, element size,
// place in the save buffer) for each that fits the buffer's 200 bytes.
template <class F>
void ForSavedVars(F f) {
    const AI_Instance* g = AI_gpst_GlobalInstance;
    const AI_VarSet* set = g && g->pst_Model ? g->pst_Model->pst_VarSet : nullptr;
    // Without a global instance, model, variable set or buffer nothing is visited, so storing and
    // restoring leave the variables alone.
    if (!set || !g->pc_VarsBuffer) return;
    uint32_t at = AI_C_SaveVarsOffset;
    for (uint32_t v = 0; v < set->ul_NbVars; ++v) {
        const AI_VarDes& d = set->pst_VarsDes[v];
        if (!(d.uw_Flags & AI_C_VarFlag_Saved)) continue;
        // A descriptor skipped here takes no room in the save. Both directions skip the same ones,
        // which keeps the places of the following variables in step.
        if (d.w_Type < 0 || d.w_Type >= AI_C_NumTypes || d.i_Offset < 0) continue;
        // An array is saved with its dimension words in front, 4 bytes each. Two dimensions and 6
        // elements of 4 bytes make dims = 8 and bytes = 8 + 24 = 32.
        const uint32_t dims = AI_ul_DimCount(d.ul_CountWord) * 4;
        const uint64_t count = AI_ul_ElemCount(d.ul_CountWord);
        const uint32_t size = AI_ul_TypeSize(d.w_Type);
        const uint64_t bytes = dims + count * size;
        // The loader refused a model whose saved variables pass the 200
        // bytes, and a descriptor past its buffer: these only guard.
        if (at + bytes > AI_C_SaveFactorySizeOffset) return;
        // The walk stops at the first variable that does not fit instead of skipping it, so later,
        // smaller ones are not visited either.
        if (uint64_t(d.i_Offset) + bytes > set->ul_SizeBufferInit) return;
        f(d, dims, static_cast<uint32_t>(count), size, at);
        // A variable's place follows from the descriptors before it; no name or id is saved.
        // Reordering, resizing or inserting saved variables therefore shifts what an existing save
        // is read into.
        at += static_cast<uint32_t>(bytes);
    }
}

}  // namespace

// ------------------------------------------------------------------ save buffer
uint64_t AI_SavedVarsSize(const AI_VarSet* set) {
    // Adds up the same dimension words and elements that ForSavedVars lays out, so the two
    // formulas must change together. The sum is 64 bits wide so that large counts do not wrap, and
    // a null set gives 0.
    uint64_t total = 0;
    for (uint32_t v = 0; set && v < set->ul_NbVars; ++v) {
        const AI_VarDes& d = set->pst_VarsDes[v];
        if (!(d.uw_Flags & AI_C_VarFlag_Saved) || d.w_Type < 0 || d.w_Type >= AI_C_NumTypes) continue;
        total += uint64_t{AI_ul_DimCount(d.ul_CountWord)} * 4 +
                 uint64_t{AI_ul_ElemCount(d.ul_CountWord)} * AI_ul_TypeSize(d.w_Type);
    }
    return total;
}

void AI_ClearSaveBuffer() { std::memset(AI_gac_SaveBuffer, 0, sizeof AI_gac_SaveBuffer); }

int32_t AI_SaveLevelSlot(int32_t level_code) {
    // Only the low 12 bits name the level: 0x106F is reduced to 0x6F, which is code 111.
    const uint32_t code = static_cast<uint32_t>(level_code) & 0xFFFu;
    for (int32_t p = 0; p < 42; ++p) {
        // The first two rows keep their index and later rows move up by one, so slot 2 is not
        // given out. Code 11 gives 1, code 111 in row 2 gives 3, and code 821 in row 41 gives 42.
        if (kLevels[p][0] == code) return p >= 2 ? p + 1 : p;
    }
    return -1;
}

// The index is the plain table row, without the shift that AI_SaveLevelSlot applies: 2 gives code
// 111 and 5 percent. Out of range, both outputs stay untouched.
bool AI_SaveTableEntry(int32_t index, uint32_t& level_code, uint32_t& percent) {
    if (index < 0 || index >= 42) return false;
    level_code = kLevels[index][0];
    percent = kLevels[index][1];
    return true;
}

// An unknown code falls back to 0, the same answer as for code 0; callers that must tell them
// apart use AI_SaveLevelSlot.
int32_t AI_SaveLevelIndex(int32_t level_code) {
    const int32_t slot = AI_SaveLevelSlot(level_code);
    return slot < 0 ? 0 : slot;
}

void AI_EvalFunc_SAVVarsStore_C() {
    ForSavedVars([](const AI_VarDes& d, uint32_t dims, uint32_t count, uint32_t size, uint32_t at) {
        const uint8_t* src = AI_gpst_GlobalInstance->pc_VarsBuffer + d.i_Offset;
        // The dimension words are copied raw; conversion applies to the elements behind them.
        std::memcpy(AI_gac_SaveBuffer + at, src, dims);
        const int number = AI_w_TypeNumber(d.w_Type);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = src + dims + uint64_t{i} * size;
            uint8_t* out = AI_gac_SaveBuffer + at + dims + uint64_t{i} * size;
            // Key types are converted one 32-bit word at a time, because a live address would mean
            // nothing in a later session. Other types are copied byte for byte.
            if (AI_IsKeyType(number)) {
                uint32_t w;
                std::memcpy(&w, e, 4);
                w = ToSaved(number, w);
                std::memcpy(out, &w, 4);
            } else {
                std::memcpy(out, e, size);
            }
        }
    });
    AI_FACTStoreSize();
}

// Writes just the four header words: level code, game time, the script's value and the magic
// number. The variables must already be in the buffer, since this does not collect them.
void AI_EvalFunc_SAVSave_C(int32_t slot, int32_t level_code, int32_t value) {
    Put(0, static_cast<uint32_t>(level_code));
    Put(4, PCTimer_GetGameTimeSeconds());
    Put(8, static_cast<uint32_t>(value));
    Put(12, AI_C_SaveMagic);
    // The shell gets the level's slot number, while the buffer keeps the full code: for 111 the
    // header holds 111 and the shell receives 3.
    const bool ok = PCHD_SaveGame(slot, static_cast<uint32_t>(AI_SaveLevelIndex(level_code)), AI_gac_SaveBuffer,
                                  AI_C_SaveBufferSize);
    // Where the hero stood when the game was saved, for whoever compares it
    // with where a load puts him.
    if (OBJ_tdst_GameObject* hero = ok ? AI_EvalFunc_AIMainActorGet_C(0) : nullptr) {
        MATH_tdst_Vector at;
        AI_EvalFunc_OBJPosGet_C(hero, &at);
        PC_LogPrintf("[Info] Game saved at save point %d: the hero at (%.3f, %.3f, %.3f)\n", level_code, at.x, at.y,
                     at.z);
    }
    // The script gets no direct result; success is left in state 0, where SAVSlotStateGet can read
    // it. A load reports in state 3.
    PCHD_SetSaveSlotState(0, ok);
}

void AI_EvalFunc_SAVLoad_C(int32_t slot) {
    // This fills the buffer and nothing else. The running game changes only when SAVRestoreVars is
    // called, so a script can check state 3 in between.
    const bool ok = PCHD_LoadGame(static_cast<uint32_t>(slot), AI_gac_SaveBuffer, AI_C_SaveBufferSize);
    PCHD_SetSaveSlotState(3, ok);
}

void AI_EvalFunc_SAVRestoreVars_C() {
    // Offset 4 is where SAVSave put the game time.
    PCTimer_SetGameTimeSeconds(Get(4));
    ForSavedVars([](const AI_VarDes& d, uint32_t dims, uint32_t count, uint32_t size, uint32_t at) {
        uint8_t* dst = AI_gpst_GlobalInstance->pc_VarsBuffer + d.i_Offset;
        // The saved dimension words replace the live ones, while count and size still come from
        // the descriptor.
        std::memcpy(dst, AI_gac_SaveBuffer + at, dims);
        const int number = AI_w_TypeNumber(d.w_Type);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* in = AI_gac_SaveBuffer + at + dims + uint64_t{i} * size;
            uint8_t* e = dst + dims + uint64_t{i} * size;
            if (AI_IsKeyType(number)) {
                uint32_t w;
                std::memcpy(&w, in, 4);
                w = FromSaved(number, w);
                std::memcpy(e, &w, 4);
            } else {
                std::memcpy(e, in, size);
            }
        }
    });
    AI_FACTReloadRecords();
}

int32_t AI_EvalFunc_SAVSlotStateGet_C(int32_t slot) {
    // The shell keeps states 0-3; storage states 4 and 5 lie beyond them
    // and say storage is present, which a PC always has.
    if (slot == 4 || slot == 5) return 1;
    return static_cast<int32_t>(PCHD_GetSaveSlotState(static_cast<uint32_t>(slot)));
}

// ------------------------------------------------------------------ script clock
void AI_ResetScriptClock() {
    // All five values are cleared together. A pause start left behind would freeze the clock at an
    // old time, and an old total would be subtracted from the new time.
    g_paused_seconds = 0.0f;
    g_paused_us = 0;
    g_pause_start_seconds = -1.0f;
    TIM_gi_PauseDepth = 0;
    TIM_gll_PauseStart = -1;
}

uint64_t AI_TimePausedMicroseconds() { return g_paused_us; }

uint64_t AI_TimeGetMicroseconds() {
    // Inside a pause the clock stands at the pause's start.
    const uint64_t now = TIM_gll_PauseStart >= 0 ? static_cast<uint64_t>(TIM_gll_PauseStart) : TIM_gull_CurrentTime;
    // At 10,000,000 with 2,000,000 already spent in pauses, the script sees 8,000,000.
    return now - g_paused_us;
}

float AI_EvalFunc_TIMEGet_C() {
    const float now = g_pause_start_seconds >= 0.0f ? g_pause_start_seconds : TIM_gf_CurrentTime;
    return now - g_paused_seconds;
}

// The start must be a time from the script clock, so that pauses do not count. The limit is
// inclusive: start 5.0 and duration 2.0 give 1 from 7.0 on.
int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration) {
    return AI_EvalFunc_TIMEGet_C() - start >= duration ? 1 : 0;
}

float AI_EvalFunc_TIMEFrameGet_C() {
    const OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    // The frame time is scaled by the factor of the object whose script is running, so two objects
    // may get different answers in one frame. Without an object or extended record the factor is
    // 1.0.
    const float factor = o && o->pst_Extended ? o->pst_Extended->f_TimeFactor : 1.0f;
    return TIM_gf_FrameTime * factor;
}

void AI_EvalFunc_TIMEScaleSet_C(float scale) { TIM_gf_TimeFactor = scale; }
float AI_EvalFunc_TIMEScaleGet_C() { return TIM_gf_TimeFactor; }

int32_t AI_EvalFunc_TIMEPause_C() {
    // Pauses nest, and only the outermost records its start; overwriting it from an inner pause
    // would lose the time already spent standing still.
    if (TIM_gi_PauseDepth == 0) {
        TIM_gll_PauseStart = static_cast<int64_t>(TIM_gull_CurrentTime);
        g_pause_start_seconds = TIM_gf_CurrentTime;
    }
    return ++TIM_gi_PauseDepth;
}

int32_t AI_EvalFunc_TIMEResume_C() {
    // Only the resume that ends the outermost pause settles the time. Paused at 10 s, again at 12
    // s, resumed at 13 s and at 15 s, the first resume only lowers the depth and the second adds 5
    // s.
    if (TIM_gi_PauseDepth == 1 && TIM_gll_PauseStart >= 0) {
        const int64_t span = static_cast<int64_t>(TIM_gull_CurrentTime) - TIM_gll_PauseStart;
        g_paused_us += static_cast<uint64_t>(span);
        g_paused_seconds += TIM_gf_CurrentTime - g_pause_start_seconds;
        // The start of game time moves forward by the same span, so the pause does not widen the
        // distance between it and the current time.
        TIM_gll_GameTimeStart += span;
        // A rewind running through the pause starts its next slot that much later.
        if (EventTrackPlayerManager::IsRewinding()) {
            EventTrackPlayerManager_gpst->ull_LastRingTime += static_cast<uint64_t>(span);
        }
        // Cleared only after the span has been used; from here on the clock readers follow the
        // running time again.
        TIM_gll_PauseStart = -1;
        g_pause_start_seconds = -1.0f;
    }
    return --TIM_gi_PauseDepth;
}

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_SAVVarsStore(AI_Node* node) {
    AI_EvalFunc_SAVVarsStore_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVSave(AI_Node* node) {
    // The value lies on top, then the level code, then the slot. Each of the first two is popped
    // in its own statement to fix that order.
    const int32_t value = AI_TakeInt();
    const int32_t code = AI_TakeInt();
    AI_EvalFunc_SAVSave_C(AI_TakeInt(), code, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVLoad(AI_Node* node) {
    AI_EvalFunc_SAVLoad_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVRestoreVars(AI_Node* node) {
    AI_EvalFunc_SAVRestoreVars_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVCodeTest(AI_Node* node) {
    const int32_t code = AI_TakeInt();
    AI_PushInt(code == 6 || code == 8 ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVTextGet(AI_Node* node) {
    // Both arguments are discarded, and a zero word of string type is pushed so that the script
    // still finds one result.
    AI_Drop(2);
    AI_PushWord(0, AI_C_TypeIndex_String);
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVAvailable(AI_Node* node) {
    AI_PushInt(1);
    return node + 1;
}

AI_Node* AI_EvalFunc_SAVSlotStateGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_SAVSlotStateGet_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEIsPaused(AI_Node* node) {
    AI_PushInt(TIM_gi_PauseDepth != 0 ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEWait(AI_Node* node) {
    // Sets the track's delay first; the script then resumes at the node after this one, so the
    // wait is not evaluated again. Returning the suspend node instead of node + 1 is what stops
    // the script here.
    AI_EvalFunc_AITrackDelaySet_C(AI_TakeFloat());
    *AI_gpul_CurrentNodeHolder = reinterpret_cast<uintptr_t>(node + 1);
    return AI_CodeNode(AI_C_CodeSuspend);
}

AI_Node* AI_EvalFunc_TIMEGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_TIMEGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEElapsed(AI_Node* node) {
    // The duration is the last argument and so comes off before the start.
    const float duration = AI_TakeFloat();
    const float start = AI_TakeFloat();
    AI_PushInt(AI_EvalFunc_TIMEElapsed_C(start, duration));
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEFrameGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_TIMEFrameGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEScaleSet(AI_Node* node) {
    AI_EvalFunc_TIMEScaleSet_C(AI_TakeFloat());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEPause(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_TIMEPause_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEResume(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_TIMEResume_C());
    return node + 1;
}

// Only the low 32 bits are pushed, so the number wraps after about 4295 seconds, a little under 72
// minutes. Differences of two readings should be taken as unsigned.
AI_Node* AI_EvalFunc_TIMEGetMicroseconds(AI_Node* node) {
    // A plain number under the function type: never followed as an address.
    AI_PushWord(static_cast<uint32_t>(AI_TimeGetMicroseconds()), AI_C_TypeIndex_Function);
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEElapsedSince(AI_Node* node) {
    AI_Drop(1);
    const float since = static_cast<float>(TakeWord());
    AI_PushInt(AI_EvalFunc_TIMEGet_C() - since >= since ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEScaleGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_TIMEScaleGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEGameReset(AI_Node* node) {
    PCTimer_ResetGameTime();
    return node + 1;
}
