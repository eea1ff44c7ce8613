/*
 * Raises a box of grid cells by a fixed amount and later lowers it by the same amount, when told
 * to by messages. Init works out the box and settles which messages count, Start puts the message
 * loop on track 0, and the loop passes each fitting message to Change(), the one place that
 * touches the grid. Timed changes and the blocked start go the same way, as messages the blocker
 * sends to itself. mi_Blocked tells whether the cells are raised, and mf_LastChange is the time
 * the automatic delays count from.
 */
#include "GameScripts/LevelContent/LVLgridBlocker.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

const char* const GridBlocker_sz_Refused = "Grid blocker: the grid refused the change; the blocker stays as it was";

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_LastChange", GridBlocker_mf_LastChange, T::Float},
    {"mf_AutoBlockDelay", GridBlocker_mf_AutoBlockDelay, T::Float},
    {"mf_AutoUnblockDelay", GridBlocker_mf_AutoUnblockDelay, T::Float},
    {"mi_BlockMessage", GridBlocker_mi_BlockMessage, T::Int},
    {"mi_AutoBlock", GridBlocker_mi_AutoBlock, T::Int},
    {"mi_UnblockMessage", GridBlocker_mi_UnblockMessage, T::Int},
    {"mi_StartBlocked", GridBlocker_mi_StartBlocked, T::Int},
    {"mv_BoxMin", GridBlocker_mv_BoxMin, T::Vector},
    {"mi_AutoUnblock", GridBlocker_mi_AutoUnblock, T::Int},
    {"mv_BoxMax", GridBlocker_mv_BoxMax, T::Vector},
    {"mi_Blocked", GridBlocker_mi_Blocked, T::Int},
    {"mi_BlockKind", GridBlocker_mi_BlockKind, T::Int},
};
// clang-format on

constexpr int32_t kBlockType = 110;
constexpr int32_t kUnblockType = 111;

enum : int { kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, GridBlocker_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached function reference that Start reads, so it has to be called first.
AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(GridBlocker_C_BufferSize);
}

int32_t& Int(AI_Instance* i, int32_t offset) { return aivars::Int(i, offset); }
float& Float(AI_Instance* i, int32_t offset) { return aivars::Float(i, offset); }

// Going through the message box instead of calling Change() puts these requests under the same
// checks as messages from outside.
void SendSelf(OBJ_tdst_GameObject* me, int32_t type) {
    AI_Message m = LevelObj_Message(type, 0, me);
    AI_EvalFunc_MSGSend_C(me, &m);
}

// A configured message: its type in the low half; above 0xffff the id
// must equal the high half.
bool IdFits(int32_t configured, const AI_Message& m) {
    // Example: 0x00CE0002 asks for type 2 with id 206, while plain 110 takes type 110 with any id.
    // The unsigned cast keeps the shift from dragging a sign bit into the id.
    const uint32_t code = static_cast<uint32_t>(configured);
    return code <= 0xFFFFu || m.i_Id == static_cast<int32_t>(code >> 16);
}
int32_t TypeOf(int32_t configured) { return static_cast<int32_t>(static_cast<uint32_t>(configured) & 0xFFFFu); }

// Raises (or lowers) the cells under the box. Only a change the grid took
// flips the blocker: one it refused and rolled back leaves the blocker as it
// was, or a later unblock would lower cells that were never raised.
void Change(AI_Instance* self, bool block) {
    // A kind without a delta skips the grid, but the blocker still changes state and restarts its
    // delay.
    const int32_t delta = GridBlocker_iKindDelta(Int(self, GridBlocker_mi_BlockKind));
    if (delta != 0) {
        const MATH_tdst_Vector& a = aivars::Vec(self, GridBlocker_mv_BoxMin);
        const MATH_tdst_Vector& b = aivars::Vec(self, GridBlocker_mv_BoxMax);
        // Lowering uses the exact negative of raising, so +24 is undone by -24. This holds only
        // while the box and the kind stay the same between the two calls. Any result but 1 counts
        // as a refusal.
        if (AI_EvalFunc_GRIDLineTest_C(&a, &b, block ? delta : -delta) != 1) {
            AI_DiagError(GridBlocker_sz_Refused);
            return;
        }
    }
    Int(self, GridBlocker_mi_Blocked) = block ? 1 : 0;
    // Not reached after a refusal, so an automatic delay that has run out stays run out and the
    // change is asked for again on the next run.
    Float(self, GridBlocker_mf_LastChange) = AI_EvalFunc_TIMEGet_C();
}

}  // namespace

const AI_tdst_ModelLayout GridBlocker_gst_Layout = {"GridBlocker", 0, GridBlocker_C_BufferSize, kVars};

int32_t GridBlocker_iKindDelta(int32_t kind) { return kind == 1 ? 24 : kind == 2 ? 32 : 0; }

int32_t GridBlocker_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    MATH_tdst_Vector at{}, lo{}, hi{};
    AI_EvalFunc_OBJPosGet_C(me, &at);
    AI_EvalFunc_COLBVLocalMinGet_C(me, &lo);
    AI_EvalFunc_COLBVLocalMaxGet_C(me, &hi);
    // The local bounds are only shifted by the position, with no rotation: x = 10 with bounds -2
    // and 2 gives 8 to 12. The box is fixed here and does not follow the object if it moves later.
    aivars::Vec(self, GridBlocker_mv_BoxMin) = {at.x + lo.x, at.y + lo.y, at.z + lo.z};
    aivars::Vec(self, GridBlocker_mv_BoxMax) = {at.x + hi.x, at.y + hi.y, at.z + hi.z};
    Float(self, GridBlocker_mf_LastChange) = AI_EvalFunc_TIMEGet_C();
    // The flag has to be taken before the setting is overwritten with the plain type. A second run
    // on the same variables would find 110 here and clear the flag.
    const bool auto_block = Int(self, GridBlocker_mi_BlockMessage) == GridBlocker_C_AutoMessage;
    Int(self, GridBlocker_mi_AutoBlock) = auto_block ? 1 : 0;
    if (auto_block) Int(self, GridBlocker_mi_BlockMessage) = kBlockType;
    const bool auto_unblock = Int(self, GridBlocker_mi_UnblockMessage) == GridBlocker_C_AutoMessage;
    Int(self, GridBlocker_mi_AutoUnblock) = auto_unblock ? 1 : 0;
    if (auto_unblock) Int(self, GridBlocker_mi_UnblockMessage) = kUnblockType;
    return AI_C_CodeCompiledEnd;
}

int32_t GridBlocker_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AITrackSet_C(0, CAM_pst_FunctionRef(g_refs.aul_Values[kMessages], GridBlocker_C_Key_trk_Messages));
    // The message is handled by the loop set just above, and the box it goes to is enabled in
    // Init, which therefore has to come first.
    if (Int(self, GridBlocker_mi_StartBlocked)) SendSelf(me, kBlockType);
    return AI_C_CodeCompiledEnd;
}

int32_t GridBlocker_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    const bool blocked = Int(self, GridBlocker_mi_Blocked) != 0;
    const float last = Float(self, GridBlocker_mf_LastChange);
    const float block_delay = Float(self, GridBlocker_mf_AutoBlockDelay);
    const float unblock_delay = Float(self, GridBlocker_mf_AutoUnblockDelay);
    // A delay of zero or less turns the automatic change off even when its flag is set. At most
    // one of the two requests is sent per run, as they need opposite states.
    if (!blocked && Int(self, GridBlocker_mi_AutoBlock) && block_delay > 0.0f &&
        AI_EvalFunc_TIMEElapsed_C(last, block_delay)) {
        SendSelf(me, kBlockType);
    } else if (blocked && Int(self, GridBlocker_mi_AutoUnblock) && unblock_delay > 0.0f &&
               AI_EvalFunc_TIMEElapsed_C(last, unblock_delay)) {
        SendSelf(me, kUnblockType);
    }
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Without any grid the message is still taken from the box, but it changes nothing and is
        // not kept for later.
        const bool grid = AI_EvalFunc_GRIDCountGet_C() >= 1;
        const int32_t block = Int(self, GridBlocker_mi_BlockMessage);
        const int32_t unblock = Int(self, GridBlocker_mi_UnblockMessage);
        // The two configured messages need different types: once the block type matches, the
        // unblock setting is not looked at, even if the id does not fit.
        if (m.i_Type == TypeOf(block)) {
            // The state is read afresh for each message and not from the copy above, since an
            // earlier message in this loop may have changed it. A repeated block is dropped here,
            // so the cells are never raised twice.
            if (IdFits(block, m) && !Int(self, GridBlocker_mi_Blocked) && grid) Change(self, true);
        } else if (m.i_Type == TypeOf(unblock)) {
            if (IdFits(unblock, m) && Int(self, GridBlocker_mi_Blocked) && grid) Change(self, false);
        }
    }
    return AI_C_CodeCompiledEnd;
}
