/*
 * Runs a floor plate that sinks under whoever stands on it, messages its targets and rises again
 * after a reset. trk_Init takes the rest, pressed and top points, restores the saved state and
 * starts trk_Messages on track 0. trk_Main moves through the states: 0 up, 1 press, 2 sinking, 3
 * held down, 4 waiting for a reset, 5 rising, 6 done. Both tracks work on the plate's variables:
 * messages change the disabled flag, the reset request and the count of acknowledgements due,
 * which trk_Main reads or sets. The saved state is one packed integer.
 */
#include "GameScripts/LevelContent/IO_PressurePlate.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Start value of an integer variable; the vector part stays zero. The two events and the owner key
// start at -1 through it, and TellListeners takes -1 as no event.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// Five neighbouring 4-byte variables, named by joining the suffix to the name: "mo_Targets" gives
// mo_Targets_0 to mo_Targets_4. The last entry has no comma, so the place of use must supply it.
#define PLATE_FIVE(name, offset, type)                                                             \
    {name "_0", offset, type}, {name "_1", offset + 4, type}, {name "_2", offset + 8, type},       \
        {name "_3", offset + 12, type}, {name "_4", offset + 16, type}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Pending", IO_PressurePlate_mi_Pending, T::Int},
    {"mi_OnPlate", IO_PressurePlate_mi_OnPlate, T::Int},
    {"mi_Disabled", IO_PressurePlate_mi_Disabled, T::Int},
    {"mi_ResetAsked", IO_PressurePlate_mi_ResetAsked, T::Int},
    {"mi_TakeHereAtPress", IO_PressurePlate_mi_TakeHereAtPress, T::Int},
    {"mo_Presser", IO_PressurePlate_mo_Presser, T::Object},
    {"mi_State", IO_PressurePlate_mi_State, T::Int},
    {"mf_MoveStart", IO_PressurePlate_mf_MoveStart, T::Float},
    PLATE_FIVE("mf_ResetDelayed", IO_PressurePlate_mf_ResetDelayed, T::Float),
    {"mi_PressEvent", IO_PressurePlate_mi_PressEvent, T::Int, 0, 0, Init(-1)},
    {"mi_ActiveAtStart", IO_PressurePlate_mi_ActiveAtStart, T::Int},
    {"mv_Pressed", IO_PressurePlate_mv_Pressed, T::Vector},
    PLATE_FIVE("mo_Targets", IO_PressurePlate_mo_Targets, T::Object),
    {"mk_owner", IO_PressurePlate_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_ResetEvent", IO_PressurePlate_mi_ResetEvent, T::Int, 0, 0, Init(-1)},
    {"mv_Rest", IO_PressurePlate_mv_Rest, T::Vector},
    PLATE_FIVE("mf_Delays", IO_PressurePlate_mf_Delays, T::Float),
    {"mv_Top", IO_PressurePlate_mv_Top, T::Vector},
    {"mf_Duration", IO_PressurePlate_mf_Duration, T::Float},
};
// clang-format on
#undef PLATE_FIVE

constexpr uint32_t kHeroKey = 0xCC000431u;
// Distances from the rest position along the plate's own z axis: down to the pressed position, and
// up to the point that carries the zone. A plate that takes its place at the press sinks by kTop
// instead.
constexpr float kSink = 0.15f;
constexpr float kTop = 0.14695f;
constexpr int32_t kZone = 2;

// Indices into kRefs and into the cached values, so both lists must keep the same order; a new
// entry goes before kRefCount in the enum and at the same place in kRefs.
enum : int { kHero, kRegistry, kGameState, kNoResetModel, kPressSound, kMain, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Model, IO_PressurePlate_C_Model_NoReset},
    {AI_REF_SoundEvent, IO_PressurePlate_C_Sound_Press},
    {AI_REF_Function, IO_PressurePlate_C_Key_trk_Main},
    {AI_REF_Function, IO_PressurePlate_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the shared key cache, then fetches the variables. The procedures call it before they
// use the cache or a variable, and give up when it answers null.
AI_Instance* Plate() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_PressurePlate_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
uint32_t Target(int32_t i) { return static_cast<uint32_t>(Elem<int32_t>(IO_PressurePlate_mo_Targets, i)); }

// A type 2 message to the targets, the plate's presser as second object.
AI_Message TargetMessage(int32_t id) {
    AI_Message m = LevelObj_Message(2, id, AI_gpst_CurrentGameObject);
    // The presser is looked up again at each call, since the stored reference may outlive the
    // object. Look leaves it in place when the plate empties, so the messages of the release and
    // the reset still name the last presser.
    m.pst_Object2 = AI_pst_LiveObject(static_cast<uint32_t>(Ref(IO_PressurePlate_mo_Presser)));
    return m;
}

void TellTargets(int32_t id) {
    const AI_Message m = TargetMessage(id);
    for (int32_t i = 0; i < IO_PressurePlate_C_TargetCount; ++i)
        if (Target(i) != 0) LevelObj_Send(Target(i), m);
}

void TellListeners(int32_t event) {
    if (event == -1) return;
    OBJ_tdst_GameObject* registry = Cached(kRegistry);
    if (!registry) return;
    AI_Message n = LevelObj_Message(2, 352, AI_gpst_CurrentGameObject);
    n.i_Param = event;
    ObjectRegistry_fn_NotifyListeners(registry, &n);
}

void PlayPress(OBJ_tdst_GameObject* me) {
    if (g_refs.aul_Values[kPressSound] != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kPressSound]);
}

// Part of the current move that is done, 0 to 1: with a duration of 2 s, 0.5 s after the start
// gives 0.25. A duration of zero or less gives 1, which avoids the division and ends the move in a
// single step.
float Progress() {
    const float duration = Float(IO_PressurePlate_mf_Duration);
    if (duration <= 0.0f) return 1.0f;
    return std::clamp((Now() - Float(IO_PressurePlate_mf_MoveStart)) / duration, 0.0f, 1.0f);
}

void PutBetween(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float t) {
    const MATH_tdst_Vector at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                              from.z + (to.z - from.z) * t};
    AI_EvalFunc_OBJPosSet_C(me, &at);
}

// The zone's centre in the plate's own frame, from the fixed top point.
void ZoneOnTop(OBJ_tdst_GameObject* me) {
    // The centre is stored relative to the plate, so it has to be worked out again as the plate
    // moves, or the zone would sink with it. For an upright plate the local height is 0.14695 at
    // rest and 0.29695 once it is 0.15 down.
    const MATH_tdst_Vector offset = Sub(Vec(IO_PressurePlate_mv_Top), Position(me));
    MATH_tdst_Vector local{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(me, &offset, &local);
    AI_EvalFunc_COLZDECenterSet_C(me, kZone, &local);
}

MATH_tdst_Vector LocalToWorldOffset(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& local) {
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local, &world);
    return world;
}

// Compares squared distances, so the limit is a squared one too: 25 means 5 units. A missing
// object is never near.
bool Near(OBJ_tdst_GameObject* who, OBJ_tdst_GameObject* me, float squared) {
    if (!who) return false;
    const MATH_tdst_Vector d = Sub(Position(who), Position(me));
    return Dot(d, d) < squared;
}

// Who stands on the plate (step 3): looked at every other frame while the
// hero or the companion is close, else the last count is kept.
void Look(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* hero = Cached(kHero);
    OBJ_tdst_GameObject* companion = AI_MainActorObject(2);
    // The hero counts as close within 5 units, the companion within about 2.24. While the plate is
    // occupied the companion counts at any distance; otherwise the count would freeze when he
    // walked off and state 3 would not end.
    const bool close = Near(hero, me, 25.0f) ||
                       (companion && (Near(companion, me, 5.0f) || Int(IO_PressurePlate_mi_OnPlate) > 0));
    if (!close) {
        AI_EvalFunc_COLZDEActiveSet_C(me, 1, -1);
        return;
    }
    if (!AI_EvalFunc_AIFrameParity_C(me)) return;
    AI_EvalFunc_COLZDEActiveSet_C(me, -1, 0);
    uint32_t found[2] = {0, 0};
    const int32_t n = AI_EvalFunc_COLObjectsCollect_C(me, found, 2, 2, 0x81, 0, 1);
    Int(IO_PressurePlate_mi_OnPlate) = std::clamp(n, 0, 2);
    // Count and presser are handled apart: an empty plate sets the count to 0 but keeps the last
    // presser.
    if (n <= 0) return;
    Ref(IO_PressurePlate_mo_Presser) = found[0];
    OBJ_tdst_GameObject* first = AI_pst_LiveObject(found[0]);
    if (first && first == hero) {
        int32_t may = 0;
        Tarvo_fn_bMayPressPlate(hero, &may);
        // Applies when the hero is the first object found. He must be allowed to press and his
        // position must be less than 1.2 below the plate's: with the plate at height 10, a hero at
        // 8.5 gives 9.7 and is refused. A refusal clears the whole count, even if a second object
        // was found.
        if (Position(hero).z + 1.2f <= Position(me).z || !may) Int(IO_PressurePlate_mi_OnPlate) = 0;
    }
}

// The reset message of one target: none to the models that take no reset.
void SendReset(int32_t i, const AI_Message& m) {
    const uint32_t target = Target(i);
    if (target == 0) return;
    if (LevelObj_bModelIs(AI_pst_LiveObject(target), g_refs.aul_Values[kNoResetModel])) return;
    // A target flagged for it gets its reset after the same delay as its press message; the others
    // get it at once.
    const float delay =
        Elem<float>(IO_PressurePlate_mf_ResetDelayed, i) != 0.0f ? Elem<float>(IO_PressurePlate_mf_Delays, i) : 0.0f;
    LevelObj_Send(target, m, delay);
}

}  // namespace

const AI_tdst_ModelLayout IO_PressurePlate_gst_Layout = {"IO_PressurePlate", 0, IO_PressurePlate_C_BufferSize,
                                                         kVars};

void IO_PressurePlate_fn_SaveState(OBJ_tdst_GameObject* plate) {
    // Makes the given plate the current object, so it must come before Plate() and the variable
    // accessors.
    AI_ProcedureContext context(plate);
    if (!Plate()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_PressurePlate_mk_owner)), nullptr)) return;
    // Each field keeps to its own bits, whatever the variable holds.
    const int32_t packed = (Int(IO_PressurePlate_mi_Pending) & 0xF) + 16 * (Int(IO_PressurePlate_mi_OnPlate) & 0xF) +
                           256 * (Int(IO_PressurePlate_mi_ResetAsked) & 1) +
                           512 * (Int(IO_PressurePlate_mi_Disabled) & 1);
    LevelObj_StoreInt(packed);
}

void IO_PressurePlate_fn_RestoreState(OBJ_tdst_GameObject* plate) {
    AI_ProcedureContext context(plate);
    if (!Plate()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_PressurePlate_mk_owner)), nullptr)) return;
    int32_t packed = 0;
    // Without a stored value the variables keep what trk_Init gave them.
    if (!LevelObj_bReadInt(&packed)) return;
    Int(IO_PressurePlate_mi_Pending) = packed & 0xF;
    Int(IO_PressurePlate_mi_OnPlate) = (packed >> 4) & 0xF;
    Int(IO_PressurePlate_mi_ResetAsked) = (packed >> 8) & 1;
    Int(IO_PressurePlate_mi_Disabled) = (packed >> 9) & 1;
    // Only a pressed plate comes back other than up.
    if (Int(IO_PressurePlate_mi_OnPlate) > 0) {
        // Makes trk_Init start trk_Main even on a plate that is not active at start, so that it
        // can notice the presser leaving. State 3 skips the press, so the targets are not messaged
        // a second time.
        Int(IO_PressurePlate_mi_ActiveAtStart) = 1;
        const MATH_tdst_Vector pressed = Vec(IO_PressurePlate_mv_Pressed);
        AI_EvalFunc_OBJPosSet_C(plate, &pressed);
        Float(IO_PressurePlate_mf_MoveStart) = Now();
        Int(IO_PressurePlate_mi_State) = 3;
    } else {
        Int(IO_PressurePlate_mi_State) = 0;
    }
}

int32_t IO_PressurePlate_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Plate()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Empties the box in one run, so several acknowledgements that arrive together are all
    // counted.
    while (AI_TakeNewestMessage(me, &m)) {
        // A gate acknowledges (252) and, once shut, releases the plate
        // (207) with messages of type 2 carrying those ids: they count as
        // the plate's own acknowledgement and reset messages.
        const bool from_gate = m.i_Type == 2 && (m.i_Id == 252 || m.i_Id == 207);
        switch (from_gate ? m.i_Id : m.i_Type) {
        case 104:
        case 110:
            Int(IO_PressurePlate_mi_Disabled) = 0;
            // Needed because trk_Main clears track 2 when it finds the plate disabled. The state
            // variable is untouched, so the plate goes on from where it stopped.
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
            break;
        case 111:
            Int(IO_PressurePlate_mi_Disabled) = 1;
            break;
        case 207:
            Int(IO_PressurePlate_mi_ResetAsked) = 1;
            break;
        case 252:
            // The old value is compared, so 251 goes out once, on the last acknowledgement due:
            // with three targets the count runs 3, 2, 1 and the third message finds the 1.
            if (Int(IO_PressurePlate_mi_Pending)-- == 1) TellTargets(251);
            break;
        case 7:
            if (m.i_Id == 1) IO_PressurePlate_fn_SaveState(me);
            break;
        default:
            break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PressurePlate_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Plate()) return AI_C_CodeCompiledEnd;
    // Cleared before RestoreState, which overwrites them only when a saved value is read.
    Int(IO_PressurePlate_mi_Disabled) = 0;
    Int(IO_PressurePlate_mi_ResetAsked) = 0;
    // The three points must be taken before RestoreState, which may move the plate to the pressed
    // position and needs mv_Pressed for that. The offsets are turned into world space, so a tilted
    // plate sinks along its own axis.
    const MATH_tdst_Vector here = Position(me);
    Vec(IO_PressurePlate_mv_Rest) = here;
    const MATH_tdst_Vector down = LocalToWorldOffset(me, {0.0f, 0.0f, -kSink});
    Vec(IO_PressurePlate_mv_Pressed) = {here.x + down.x, here.y + down.y, here.z + down.z};
    const MATH_tdst_Vector up = LocalToWorldOffset(me, {0.0f, 0.0f, kTop});
    Vec(IO_PressurePlate_mv_Top) = {here.x + up.x, here.y + up.y, here.z + up.z};
    ZoneOnTop(me);
    const MATH_tdst_Vector size{1.5f, 1.5f, 2.0f * kTop};
    AI_EvalFunc_COLZDESizeSet_C(me, kZone, &size);
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1100))
        AI_DiagError("IO Pressure Plate: the rewind flags 0x1000 and 0x100 are not both set");
    if (static_cast<uint32_t>(Int(IO_PressurePlate_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Pressure Plate: The owner key is not set for this object");
    IO_PressurePlate_fn_RestoreState(me);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    // Tested after the restore, which may have set it. A plate not active at start clears its
    // current track and waits for message 104 or 110.
    if (Int(IO_PressurePlate_mi_ActiveAtStart)) {
        if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
            if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
                ObjectRegistry_fn_AddWithId(registry, me, Int(IO_PressurePlate_mi_PressEvent));
        }
        if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackCurChange_C(main);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PressurePlate_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Plate()) return AI_C_CodeCompiledEnd;
    if (Int(IO_PressurePlate_mi_Disabled)) {
        AI_EvalFunc_AITrackClear_C(2);
        return AI_C_CodeCompiledEnd;
    }
    // A reference into the plate's variables, so an assignment below lasts until the next run.
    int32_t& state = Int(IO_PressurePlate_mi_State);
    // State 6 still passes here after the rise has ended, which puts the zone right for the rest
    // position before state 0 stops updating it.
    if (state != 0) ZoneOnTop(me);
    Look(me);
    const int32_t on = Int(IO_PressurePlate_mi_OnPlate);
    switch (state) {
    case 0:
        if (on <= 0) break;
        // Such a plate may have been moved since trk_Init, so rest and pressed positions are taken
        // anew, the latter straight down in world space.
        if (Int(IO_PressurePlate_mi_TakeHereAtPress)) {
            const MATH_tdst_Vector here = Position(me);
            Vec(IO_PressurePlate_mv_Rest) = here;
            Vec(IO_PressurePlate_mv_Pressed) = {here.x, here.y, here.z - kTop};
        }
        state = 1;
        [[fallthrough]];
    case 1: {
        Float(IO_PressurePlate_mf_MoveStart) = Now();
        PlayPress(me);
        int32_t count = 0;
        const AI_Message m = TargetMessage(206);
        for (int32_t i = 0; i < IO_PressurePlate_C_TargetCount; ++i) {
            if (Target(i) == 0) continue;
            ++count;
            LevelObj_Send(Target(i), m, Elem<float>(IO_PressurePlate_mf_Delays, i));
        }
        // Only targets that are set count. Their replies wait in the message box until
        // trk_Messages takes them, so storing the count after the sends is soon enough.
        Int(IO_PressurePlate_mi_Pending) = count;
        TellListeners(Int(IO_PressurePlate_mi_PressEvent));
        state = 2;
        break;
    }
    case 2:
    // Both moves run to their end whoever steps on or off meanwhile; the count matters again in
    // states 3 and 0.
    case 5: {
        const float t = Progress();
        const MATH_tdst_Vector rest = Vec(IO_PressurePlate_mv_Rest);
        const MATH_tdst_Vector pressed = Vec(IO_PressurePlate_mv_Pressed);
        if (state == 2) PutBetween(me, rest, pressed, t);
        else PutBetween(me, pressed, rest, t);
        if (t >= 1.0f) {
            Float(IO_PressurePlate_mf_MoveStart) = Now();
            state = state == 2 ? 3 : 6;
        }
        break;
    }
    case 3:
        if (on > 0) break;
        TellTargets(250);
        state = 4;
        break;
    case 4: {
        // A request that came during the press or while the plate was held is kept in the flag and
        // takes effect here.
        if (!Int(IO_PressurePlate_mi_ResetAsked)) break;
        TellListeners(Int(IO_PressurePlate_mi_ResetEvent));
        Float(IO_PressurePlate_mf_MoveStart) = Now();
        const AI_Message m = TargetMessage(207);
        for (int32_t i = 0; i < IO_PressurePlate_C_TargetCount; ++i) SendReset(i, m);
        PlayPress(me);
        state = 5;
        break;
    }
    case 6:
        // Cleared only after the rise, so requests that arrive on the way up are dropped with the
        // one just served.
        Int(IO_PressurePlate_mi_ResetAsked) = 0;
        state = 0;
        break;
    default:
        state = 0;
        break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PressurePlate_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Plate()) return AI_C_CodeCompiledEnd;
    // Saves while the variables can still be read, then takes the plate off the registry if that
    // is still alive.
    IO_PressurePlate_fn_SaveState(me);
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_RemoveWithId(registry, me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PressurePlate_trk_Save() {
    IO_PressurePlate_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
