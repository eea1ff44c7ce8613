/*
 * Holds a set of independent utility models: a two-state switch, a lit bone that flickers on
 * request, objects fixed or copied to bones, objects shown at the hero, a mover that runs back and
 * forth, a group registration and a reference check. Their tracks act on the current game object,
 * and those with variables stop early when its block is missing. Start tracks prepare the object
 * and then hand over to a message track on slot 0 or to an event callback. The models share only
 * the reference cache; what they remember is kept in each object's block.
 */
#include "GameScripts/GameFlow/LevelUtilities.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kToggleVars[] = {
    {"mi_CodeA", StateToggle_mi_CodeA, T::Int},
    {"mi_ModifierA", StateToggle_mi_ModifierA, T::Int},
    {"mi_CollisionB", StateToggle_mi_CollisionB, T::Int},
    {"mb_StartInB", StateToggle_mb_StartInB, T::Int},
    {"mi_CollisionA", StateToggle_mi_CollisionA, T::Int},
    {"mi_ModifierB", StateToggle_mi_ModifierB, T::Int},
    {"mi_CodeB", StateToggle_mi_CodeB, T::Int},
    {"mi_ModifierType", StateToggle_mi_ModifierType, T::Int},
};
// The three bone numbers must stay in adjacent words, since the start track reads them as mi_Bone0
// + 4*i.
const AI_tdst_LayoutVar kFlickerVars[] = {
    {"mo_Lit", PaletteFxFlicker_mo_Lit, T::Object},
    {"mi_Bone0", PaletteFxFlicker_mi_Bone0, T::Int},
    {"mi_Bone1", PaletteFxFlicker_mi_Bone0 + 4, T::Int},
    {"mi_Bone2", PaletteFxFlicker_mi_Bone0 + 8, T::Int},
    {"mi_LitBone", PaletteFxFlicker_mi_LitBone, T::Int},
};
// For the vector arrays the offset is that of the dimension word; the data begins 4 bytes later.
// The objects and the bone numbers are plain adjacent words without one.
const AI_tdst_LayoutVar kAttachVars[] = {
    {"mo_Object0", BoneAttachments_mo_Object0, T::Object},
    {"mo_Object1", BoneAttachments_mo_Object0 + 4, T::Object},
    {"mav_AxisX", BoneAttachments_mav_AxisX, T::Vector, 2},
    {"mav_Sight", BoneAttachments_mav_Sight, T::Vector, 2},
    {"mav_AxisZ", BoneAttachments_mav_AxisZ, T::Vector, 2},
    {"mi_Bone0", BoneAttachments_mi_Bone0, T::Int},
    {"mi_Bone1", BoneAttachments_mi_Bone0 + 4, T::Int},
};
const AI_tdst_LayoutVar kShowVars[] = {
    {"mo_Object0", ShowAtHero_mo_Object0, T::Object},
    {"mo_Object1", ShowAtHero_mo_Object0 + 4, T::Object},
    {"mo_Object2", ShowAtHero_mo_Object0 + 8, T::Object},
    {"mo_Object3", ShowAtHero_mo_Object0 + 12, T::Object},
};
const AI_tdst_LayoutVar kMoverVars[] = {
    {"mv_Start", PingPongMover_mv_Start, T::Vector},
    {"mv_End", PingPongMover_mv_End, T::Vector},
    {"mf_Distance", PingPongMover_mf_Distance, T::Float},
    {"mf_Speed", PingPongMover_mf_Speed, T::Float},
};
const AI_tdst_LayoutVar kCheckVars[] = {
    {"mo_Object", EnemyReferenceCheck_mo_Object, T::Object},
};
// clang-format on

enum : int { kToggleMessages, kFlickerMessages, kCopyTemplate, kOnEvent, kActorManager, kEnemyModel, kRefCount };
// Same order as the enum above, which indexes it. The last two are the manager that
// ActorGroupRegistration adds to and the model that EnemyReferenceCheck reports.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, StateToggle_C_Key_trk_Messages},
    {AI_REF_Function, PaletteFxFlicker_C_Key_trk_Messages},
    {AI_REF_GameObject, BoneAttachedCopy_C_TemplateKey},
    {AI_REF_Function, PingPongMover_C_Key_trk_OnEvent},
    {AI_REF_GameObject, 0x080003B6u},
    {AI_REF_Model, 0x320007AFu},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes before looking for the block, so the cached references are current even when it
// returns null.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}

// These bits belong to different flag words and can't be swapped: hidden is a status flag,
// collision and message box are identity flags, waiting is an extended flag and shown at the hero
// is a visual flag.
constexpr uint32_t kHiddenStatus = 0x200000;
constexpr uint32_t kHasCollision = 0x2000;
constexpr uint32_t kMessageBox = 0x8000;
constexpr uint32_t kWaitsForMessage = 0x4000;
constexpr uint32_t kShownAtHero = 0x40;
constexpr int32_t kBoneModifierType = 23;
constexpr int32_t kCopyBone = 20;
constexpr int32_t kRegistrationGroup = 1;
constexpr int32_t kFlickerType = 8;
constexpr int32_t kFlickerId = 100;
constexpr int32_t kShowType = 2;
constexpr int32_t kShowId = 248;
constexpr int32_t kMoverEvent = 2;

// Both numbers count only as zero or not zero. The collision number also decides visibility:
// modifier 0 with collision 5 switches the modifier off, shows the object and sets its zone bits,
// while collision 0 hides it and clears them. The modifier type is read from the current block and
// not from the object passed in, so the caller must have made that object current.
void ApplyState(OBJ_tdst_GameObject* me, int32_t modifier, int32_t collision) {
    AI_EvalFunc_MDFFlagSet_C(me, static_cast<uint32_t>(Int(StateToggle_mi_ModifierType)), -1, modifier != 0 ? 1 : 0);
    if (collision == 0) {
        AI_EvalFunc_OBJStatusFlagsSet_C(me, kHiddenStatus, 0);
    } else {
        AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, kHiddenStatus);
    }
    // An object without collision is only shown or hidden.
    if (me->ul_IdentityFlags & kHasCollision) {
        if (collision != 0) {
            AI_EvalFunc_COLCobFlagsSet_C(me, 0xFF, 0);
        } else {
            AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
        }
    }
}

}  // namespace

const AI_tdst_ModelLayout StateToggle_gst_Layout = {"StateToggle", 0, StateToggle_C_BufferSize, kToggleVars};
const AI_tdst_ModelLayout PaletteFxFlicker_gst_Layout = {"PaletteFxFlicker", 0, PaletteFxFlicker_C_BufferSize,
                                                         kFlickerVars};
const AI_tdst_ModelLayout BoneAttachments_gst_Layout = {"BoneAttachments", 0, BoneAttachments_C_BufferSize,
                                                        kAttachVars};
const AI_tdst_ModelLayout ShowAtHero_gst_Layout = {"ShowAtHero", 0, ShowAtHero_C_BufferSize, kShowVars};
const AI_tdst_ModelLayout PingPongMover_gst_Layout = {"PingPongMover", 0, PingPongMover_C_BufferSize, kMoverVars};
const AI_tdst_ModelLayout EnemyReferenceCheck_gst_Layout = {"EnemyReferenceCheck", 0,
                                                            EnemyReferenceCheck_C_BufferSize, kCheckVars};

// Can be called for an object other than the running one. The block is checked first; then the
// context makes it the current one, so that Int reads this object's variables and not the
// caller's.
void StateToggle_fn_ApplyA(OBJ_tdst_GameObject* o) {
    if (!LevelObj_pst_VarsOf(o, StateToggle_C_BufferSize)) return;
    AI_ProcedureContext context(o);
    ApplyState(o, Int(StateToggle_mi_ModifierA), Int(StateToggle_mi_CollisionA));
}

// Differs from state A only in the pair it hands on; the modifier type is common to both states.
void StateToggle_fn_ApplyB(OBJ_tdst_GameObject* o) {
    if (!LevelObj_pst_VarsOf(o, StateToggle_C_BufferSize)) return;
    AI_ProcedureContext context(o);
    ApplyState(o, Int(StateToggle_mi_ModifierB), Int(StateToggle_mi_CollisionB));
}

// The starting state is applied before the message track is set, so messages always act on an
// object that is already in A or B.
int32_t StateToggle_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(StateToggle_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (Int(StateToggle_mb_StartInB)) {
        StateToggle_fn_ApplyB(me);
    } else {
        StateToggle_fn_ApplyA(me);
    }
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kToggleMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

// The current state is not stored. A repeated code applies the same state again, and of several
// messages in one run the last one taken stands.
int32_t StateToggle_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(StateToggle_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (!self) continue;
        // A message of both codes is state A's.
        if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(StateToggle_mi_CodeA)), m)) {
            StateToggle_fn_ApplyA(me);
        } else if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(StateToggle_mi_CodeB)), m)) {
            StateToggle_fn_ApplyB(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StateToggle_trk_Idle() { return AI_C_CodeCompiledEnd; }

// Prepares the lit bone and the three modifier bones, then opens the way for messages. The two
// parts are independent: without a lit bone an error is reported, but the other bones and the
// message track are still set up.
int32_t PaletteFxFlicker_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(PaletteFxFlicker_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* lit = AI_EvalFunc_ANIBoneObjectGet_C(me, Int(PaletteFxFlicker_mi_LitBone));
    // Written before the test, so a reference from an earlier run does not outlive a failed
    // search. The message track depends on this value.
    Ref(PaletteFxFlicker_mo_Lit) = RefOf(lit);
    if (!lit) {
        AI_DiagError("PaletteFxFlicker : no bone object to light");
    } else {
        const struct {
            int32_t parameter;
            float value;
        } kParameters[] = {{0, 0.5f}, {1, 10.0f}, {7, 1.8f}, {8, 2.7f}, {9, -1.0f}, {6, 3.0f},
                           {5, 7.0f}, {10, 0.3f}, {11, 2.5f}, {3, 7.7f}, {4, 1.0f}, {2, 1.5f}};
        for (const auto& p : kParameters) {
            // The -1 listed for parameter 9 is never used: a random value from 0 to 2 replaces it,
            // so objects with the same model differ in it.
            const float value = p.parameter == 9 ? AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f) : p.value;
            AI_EvalFunc_MDFPaletteFxParamSet_C(lit, 0, p.parameter, value);
        }
        AI_EvalFunc_MDFPaletteFxFlagsSet_C(lit, 0, 0, 1);
        AI_EvalFunc_ACTItemFlagSet_C(lit, 0, 0, 1);
        AI_EvalFunc_OBJVisualCopy_C(lit);
    }
    for (int32_t i = 0; i < 3; ++i) {
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, Int(PaletteFxFlicker_mi_Bone0 + 4 * i));
        // Bones that are missing or have no collision are passed over one by one, and the loop
        // goes on.
        if (bone && (bone->ul_IdentityFlags & kHasCollision)) AI_EvalFunc_MDFFlagSet_C(bone, kBoneModifierType, -1, 1);
    }
    // An object without a message box can't receive the trigger, so it gets no message track.
    if (me->ul_IdentityFlags & kMessageBox) {
        if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kFlickerMessages]))
            AI_EvalFunc_AITrackSet_C(0, messages);
    }
    AI_EvalFunc_OBJExtFlagsSet_C(me, kWaitsForMessage, 0);
    return AI_C_CodeCompiledEnd;
}

// Relies on the start track having stored the lit object; without it messages are still taken but
// have no effect. Each 8/100 triggers once, so two in one run trigger twice.
int32_t PaletteFxFlicker_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(PaletteFxFlicker_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (!self || m.i_Type != kFlickerType || m.i_Id != kFlickerId) continue;
        if (OBJ_tdst_GameObject* lit = AI_pst_KeptObject(&Ref(PaletteFxFlicker_mo_Lit)))
            AI_EvalFunc_MDFPaletteFxTrigger_C(lit, 0, 1);
    }
    return AI_C_CodeCompiledEnd;
}

// Does not clear its track, so every run attaches both objects again and a changed bone number or
// axis takes effect on the next one.
int32_t BoneAttachments_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(BoneAttachments_C_BufferSize)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t number = Int(BoneAttachments_mi_Bone0 + 4 * i);
        OBJ_tdst_GameObject* o = AI_pst_KeptObject(&Ref(BoneAttachments_mo_Object0 + 4 * i));
        // Bone number 0 means an unused slot, so an object can't be attached to bone 0 this way.
        if (number == 0 || !o) continue;
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, number);
        if (!bone) continue;
        // The father is set before the matrix: the zero origin and the stored axes are meant for
        // an object that already hangs on the bone.
        AI_EvalFunc_OBJFatherSet_C(o, bone);
        // The 4 skips the dimension word. A vector takes 12 bytes, so for the second object each
        // axis is read 16 bytes after its declared offset.
        AI_EvalFunc_OBJSetMatrix_C(o, &origin, &Elem<MATH_tdst_Vector>(BoneAttachments_mav_AxisX + 4, i),
                                   &Elem<MATH_tdst_Vector>(BoneAttachments_mav_Sight + 4, i),
                                   &Elem<MATH_tdst_Vector>(BoneAttachments_mav_AxisZ + 4, i));
    }
    return AI_C_CodeCompiledEnd;
}

// Makes one attempt only: the track is cleared at the end even when the bone, the template or the
// copy is missing.
int32_t BoneAttachedCopy_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, kCopyBone);
    OBJ_tdst_GameObject* model = AI_pst_LiveObject(g_refs.aul_Values[kCopyTemplate]);
    if (bone && model) {
        const MATH_tdst_Vector at = Position(bone);
        if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(model, &at, me)) {
            const MATH_tdst_Vector banking{0.0f, 0.0f, 1.0f};
            MATH_tdst_Vector axis_z{};
            AI_EvalFunc_OBJAxisZGet_C(bone, &axis_z);
            // This call sets a sight as well, along the bone's z axis. The sight is then replaced
            // by the bone's own, so the two calls can't change places.
            AI_EvalFunc_OBJBankingSightSet_C(copy, &banking, &axis_z);
            const MATH_tdst_Vector sight = Sight(bone);
            AI_EvalFunc_OBJSightSet_C(copy, &sight);
            // Attached last, once the copy already has the bone's position and direction.
            AI_EvalFunc_OBJFatherSet_C(copy, bone);
        }
    }
    return AI_EvalFunc_AITrackCurClear_C();
}

// Puts all four objects at the same point, where the hero stands when the message is handled; they
// do not follow him afterwards.
int32_t ShowAtHero_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(ShowAtHero_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (!self || m.i_Type != kShowType || m.i_Id != kShowId) continue;
        OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0);
        // The message is already off the queue, so one that arrives while there is no hero is
        // dropped and not tried again later.
        if (!hero) continue;
        const MATH_tdst_Vector at = Position(hero);
        for (int32_t i = 0; i < 4; ++i) {
            OBJ_tdst_GameObject* o = AI_pst_KeptObject(&Ref(ShowAtHero_mo_Object0 + 4 * i));
            if (!o) continue;
            // Moved before it is shown, so it does not appear at its old place.
            AI_EvalFunc_OBJPosSet_C(o, &at);
            AI_EvalFunc_OBJVisualFlagsSetKeep_C(o, kShownAtHero, 0);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ShowAtHero_trk_Idle() { return AI_C_CodeCompiledEnd; }

// Clears the same visual bit that the message track sets. The positions are left alone, as the
// next message sets them anyway.
int32_t ShowAtHero_trk_Hide() {
    if (!Vars(ShowAtHero_C_BufferSize)) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < 4; ++i) {
        if (OBJ_tdst_GameObject* o = AI_pst_KeptObject(&Ref(ShowAtHero_mo_Object0 + 4 * i)))
            AI_EvalFunc_OBJVisualFlagsSetKeep_C(o, 0, kShownAtHero);
    }
    return AI_C_CodeCompiledEnd;
}

// Takes the path from where the object stands and looks. At (0,0,0) with sight (1,0,0), distance 5
// and speed 2, the end is (5,0,0) and the speed (2,0,0). It runs once; from then on the event
// callback does the turning.
int32_t PingPongMover_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(PingPongMover_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJExtFlagsSet_C(me, 1, 0);
    // References into the block, so the assignments below are what the callback later reads.
    MATH_tdst_Vector& start = Vec(PingPongMover_mv_Start);
    MATH_tdst_Vector& end = Vec(PingPongMover_mv_End);
    start = Position(me);
    const MATH_tdst_Vector run = Scale(Sight(me), Float(PingPongMover_mf_Distance));
    end = {start.x + run.x, start.y + run.y, start.z + run.z};
    // Normalised first, so the pace depends on mf_Speed alone and not on the length of the path.
    const MATH_tdst_Vector speed = Scale(Normalised(Sub(end, start)), Float(PingPongMover_mf_Speed));
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    if (AI_Function* on_event = ModelFunction(g_refs.aul_Values[kOnEvent]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, kMoverEvent, on_event);
    return AI_EvalFunc_AITrackCurClear_C();
}

// Measures how far the object has come from the start of the current leg and turns it round once
// that exceeds the distance. With start 0, end 5 and speed 2 along x, an event at 5.1 swaps the
// ends and gives speed -2. The next event measures 0.1 from the new start, so it does not turn
// back at once; the next turn comes below x = 0.
int32_t PingPongMover_trk_OnEvent() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(PingPongMover_C_BufferSize)) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector& start = Vec(PingPongMover_mv_Start);
    MATH_tdst_Vector& end = Vec(PingPongMover_mv_End);
    // Exactly at the distance the object still runs on. Written as a negated test, it also leaves
    // the course alone if the length is not a number.
    if (!(Length(Sub(Position(me), start)) > Float(PingPongMover_mf_Distance))) return AI_C_CodeCompiledEnd;
    // A copy is needed because start and end refer to the block itself: without it, the first
    // assignment would lose the old start.
    const MATH_tdst_Vector was = start;
    start = end;
    end = was;
    // Worked out after the swap, so it points along the new leg.
    const MATH_tdst_Vector speed = Scale(Normalised(Sub(end, start)), Float(PingPongMover_mf_Speed));
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    return AI_C_CodeCompiledEnd;
}

// Registers once in group 1 and clears its track whether or not the manager was live.
int32_t ActorGroupRegistration_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (OBJ_tdst_GameObject* manager = AI_pst_LiveObject(g_refs.aul_Values[kActorManager]))
        Actor_Manager_fn_AddActor(manager, kRegistrationGroup, RefOf(me));
    return AI_EvalFunc_AITrackCurClear_C();
}

int32_t EnemyReferenceCheck_trk_Clear() {
    if (Vars(EnemyReferenceCheck_C_BufferSize)) Ref(EnemyReferenceCheck_mo_Object) = 0;
    return AI_C_CodeCompiledEnd;
}

// Refreshes the cache itself because it can be called from outside a track. It only reports: the
// kept reference and the object stay as they are.
void EnemyReferenceCheck_fn_Check(OBJ_tdst_GameObject* o) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_VarsOf(o, EnemyReferenceCheck_C_BufferSize)) return;
    AI_ProcedureContext context(o);
    OBJ_tdst_GameObject* kept = AI_pst_LiveObject(Ref(EnemyReferenceCheck_mo_Object));
    if (kept && LevelObj_bModelIs(kept, g_refs.aul_Values[kEnemyModel]))
        AI_DiagError("EnemyReferenceCheck : the object is a common enemy");
}

// No refresh or block test here, since the function does both for the object it is given.
int32_t EnemyReferenceCheck_trk_Check() {
    EnemyReferenceCheck_fn_Check(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
