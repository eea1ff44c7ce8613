/*
 * Runs a damaging volume through two tracks that share the object's variables. Init restores the
 * saved switch, starts track 0 for messages and, if the zone is on, track 2 for hurting. Track 0
 * turns messages into switching, which sets or clears track 2; track 2 waits out the interval and
 * then asks the actor manager to hit what is inside. Variables are read through the current
 * object, so each procedure that takes a zone first makes it current, and Zone() must succeed
 * before a variable is touched.
 */
#include "GameScripts/LevelContent/IO_HurtZone.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Default for an integer variable, with the vector part left at zero; the owner key uses it to
// start at -1.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_LastHit", IO_HurtZone_mf_LastHit, T::Float},
    {"mi_On", IO_HurtZone_mi_On, T::Int},
    {"mi_OnCode", IO_HurtZone_mi_OnCode, T::Int},
    {"mi_CustomCodes", IO_HurtZone_mi_CustomCodes, T::Int},
    {"mf_Damage", IO_HurtZone_mf_Damage, T::Float},
    {"mi_OffCode", IO_HurtZone_mi_OffCode, T::Int},
    {"mf_Interval", IO_HurtZone_mf_Interval, T::Float},
    {"mi_ModeOneId", IO_HurtZone_mi_ModeOneId, T::Int},
    {"mi_Mode", IO_HurtZone_mi_Mode, T::Int},
    {"mk_owner", IO_HurtZone_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_Param", IO_HurtZone_mi_Param, T::Int},
    {"mi_CellsX", IO_HurtZone_mi_CellsX, T::Int},
    {"mi_CellsY", IO_HurtZone_mi_CellsY, T::Int},
};
// clang-format on

constexpr uint32_t kHeroKey = 0xCC000431u;

// These values index both kRefs and the resolved values, so the order here and in the table must
// stay the same.
enum : int { kHero, kActors, kMessages, kHurt, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_Function, IO_HurtZone_C_Key_trk_Messages},
    {AI_REF_Function, IO_HurtZone_C_Key_trk_Hurt},
};
// One cache serves all zones: it holds references resolved from fixed keys and nothing that
// belongs to a single zone.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the references, then gives the current object's variables, or null when there are none
// to use. Callers return on null before they read a variable or call Cached or Function.
AI_Instance* Zone() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_HurtZone_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// A repeated switch-on returns early and leaves track 2 alone. The time of the last hit is not
// reset, so switching off and on again does not shorten the wait for the next hit.
void SwitchOn() {
    if (Int(IO_HurtZone_mi_On)) return;
    Int(IO_HurtZone_mi_On) = 1;
    if (AI_Function* hurt = Function(kHurt)) AI_EvalFunc_AITrackSet_C(2, hurt);
}

void SwitchOff() {
    if (!Int(IO_HurtZone_mi_On)) return;
    Int(IO_HurtZone_mi_On) = 0;
    AI_EvalFunc_AITrackClear_C(2);
}

// The whole cell under a local coordinate, kept inside the zone's cells (a
// count of 0 or below counts as one cell).
float CellCentre(float local, int32_t count) {
    // Cells are one unit wide. With 4 cells, 2.7 becomes 2 and gives 2.5, 9.2 is held at the last
    // cell and gives 3.5, and -1.4 becomes -1, is raised to 0 and gives 0.5.
    const float whole = local - std::fmod(local, 1.0f);
    const float last = static_cast<float>(std::max(count, 1) - 1);
    return std::clamp(whole, 0.0f, last) + 0.5f;
}

}  // namespace

const AI_tdst_ModelLayout IO_HurtZone_gst_Layout = {"IO_HurtZone", 0, IO_HurtZone_C_BufferSize, kVars};

bool IO_HurtZone_bIsHurtZone(const OBJ_tdst_GameObject* object) {
    const AI_Instance* instance = object ? AI_pst_GetInstance(object) : nullptr;
    return instance && AI_b_InstanceCarriesLayout(instance, IO_HurtZone_gst_Layout);
}

// Fills the message from the zone's own variables, whichever object was current before. The basic
// type 1 message is written before the variables are checked, so a zone without them still leaves
// a defined message. The actor matters in mode 2 alone and may be null.
void IO_HurtZone_fn_BuildHurtMessage(OBJ_tdst_GameObject* zone, AI_Message* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(zone);
    if (!out) return;
    *out = LevelObj_Message(1, 0, zone);
    if (!Zone()) return;
    out->pst_Object2 = zone;
    const MATH_tdst_Vector here = Position(zone);
    const int32_t mode = Int(IO_HurtZone_mi_Mode);
    out->st_Vector1 = here;
    // Mode 2 places the hit at the centre of the cell under the actor, at the top of the volume.
    // The offset is turned into the zone's axes, snapped, turned back and added to the zone's
    // position. With 4 by 1 cells, a local offset of (2.7, 0.4) becomes (2.5, 0.5, top).
    if (mode == 2 && actor) {
        const MATH_tdst_Vector offset = Sub(Position(actor), here);
        MATH_tdst_Vector local{};
        AI_EvalFunc_MATHVecGlobalToLocal_C(zone, &offset, &local);
        MATH_tdst_Vector top{};
        AI_EvalFunc_COLBVLocalMaxGet_C(zone, &top);
        const MATH_tdst_Vector cell{CellCentre(local.x, Int(IO_HurtZone_mi_CellsX)),
                                    CellCentre(local.y, Int(IO_HurtZone_mi_CellsY)), top.z};
        MATH_tdst_Vector world{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(zone, &cell, &world);
        out->st_Vector1 = {here.x + world.x, here.y + world.y, here.z + world.z};
    }
    out->f_Value1 = Float(IO_HurtZone_mf_Damage);
    // Mode 1 puts its own number in the second byte and up: 3 gives 0x20D314. Other modes use the
    // plain formula, so mode 12 gives 193 and mode 2 gives 33.
    out->i_Id = mode == 1 ? 0x20D014 + 256 * Int(IO_HurtZone_mi_ModeOneId) : mode * 16 + 1;
    out->i_Param = Int(IO_HurtZone_mi_Param);
}

void IO_HurtZone_fn_SaveState(OBJ_tdst_GameObject* zone) {
    AI_ProcedureContext context(zone);
    if (!Zone()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_HurtZone_mk_owner)), nullptr)) return;
    // On is stored as 16, which is the bit the restore reads back.
    LevelObj_StoreInt(Int(IO_HurtZone_mi_On) ? 16 : 0);
}

// Changes the variable only and does not touch track 2, so the caller has to start the track.
// Without a saved value the switch keeps what it had.
void IO_HurtZone_fn_RestoreState(OBJ_tdst_GameObject* zone) {
    AI_ProcedureContext context(zone);
    if (!Zone()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_HurtZone_mk_owner)), nullptr)) return;
    int32_t packed = 0;
    // Only bit 4 carries anything.
    if (LevelObj_bReadInt(&packed)) Int(IO_HurtZone_mi_On) = (packed >> 4) & 1;
}

int32_t IO_HurtZone_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Zone()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Handled before the code test, so a save request works with custom codes as well as with
        // the generic messages.
        if (m.i_Type == 7 && m.i_Id == 1) {
            IO_HurtZone_fn_SaveState(me);
            continue;
        }
        // With custom codes the generic messages are taken from the box and ignored. The on code
        // is tested first, so it wins if both codes match.
        if (Int(IO_HurtZone_mi_CustomCodes)) {
            if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(IO_HurtZone_mi_OnCode)), m)) {
                SwitchOn();
                break;  // the rest waits for the next frame
            }
            if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(IO_HurtZone_mi_OffCode)), m)) {
                SwitchOff();
                break;
            }
        } else if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) {
            SwitchOn();
        } else if (m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207)) {
            SwitchOff();
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HurtZone_trk_Hurt() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Zone()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = Cached(kHero);
    const bool touching = hero && AI_EvalFunc_COLReportTest_C(hero, 64);
    const float now = Now();
    const float interval = Float(IO_HurtZone_mf_Interval);
    // The clock went back: the zone may hit at once.
    if (Float(IO_HurtZone_mf_LastHit) > now) Float(IO_HurtZone_mf_LastHit) = now - interval;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(IO_HurtZone_mf_LastHit), interval)) return AI_C_CodeCompiledEnd;
    // While the hero touches something under this test, modes other than 2 go on only in frames
    // the slot check lets through. The last hit time is unchanged, so the next run tries again.
    if (Int(IO_HurtZone_mi_Mode) != 2 && touching && !AI_EvalFunc_AIFrameSlot5_C(me)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* actors = Cached(kActors);
    if (!actors) return AI_C_CodeCompiledEnd;
    int32_t hit = 0;
    Actor_Manager_fn_iHitActorsInVolume(actors, &hit, me);
    // The interval restarts only after a real hit. An empty zone stays ready and strikes the first
    // actor found inside without a further wait.
    if (hit > 0) Float(IO_HurtZone_mf_LastHit) = now;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HurtZone_trk_InitCheck() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Comes before the variable check, so the message box is enabled even if that check fails.
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Zone()) return AI_C_CodeCompiledEnd;
    if (static_cast<uint32_t>(Int(IO_HurtZone_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Hurt Zone: The owner key is not set for this object");
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HurtZone_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Zone()) return AI_C_CodeCompiledEnd;
    // Must come before any message is built, since the mode goes into the id.
    if (Int(IO_HurtZone_mi_Mode) == 0) Int(IO_HurtZone_mi_Mode) = 12;
    IO_HurtZone_fn_RestoreState(me);
    // SwitchOn cannot be used here: the flag is already 1 after the restore, so it would return
    // without starting the track.
    if (Int(IO_HurtZone_mi_On)) {
        if (AI_Function* hurt = Function(kHurt)) AI_EvalFunc_AITrackSet_C(2, hurt);
    }
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HurtZone_trk_Save() {
    IO_HurtZone_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
