/*
 * Runs a scripted level device through four track functions that share one instance buffer. The
 * init and start functions install the message function on track 0 and, if the data asks for it,
 * the run function on track 2. While track 2 runs, each call tries the one-time beam cross,
 * advances one object's animation and moves the carriers one step. Progress lives in the buffer
 * words, so a step can end early and go on at the next call. Procedures named fn open a context on
 * the device before they reach the buffer; the track functions use the current object.
 */
#include "GameScripts/LevelContent/BeamCarrierDevice.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;
// Builds a start value for an integer variable; the vector part of the record is not needed here
// and stays zero.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// Lays beam slot b 4 bytes per index after the first, so slot 3 lies at 0x04 + 12 = 0x10. The
// start value -1 is also what CreateBeam reports when it makes no beam.
#define CARRIER_BEAM(b) {"mi_Beams_" #b, BeamCarrierDevice_mi_Beams + 4 * (b), T::Int, 0, 0, Init(-1)}
// State words are spaced in the same way, so state 3 lies at 0x6C + 12 = 0x78.
#define CARRIER_STATE(i) {"mi_States_" #i, BeamCarrierDevice_mi_States + 4 * (i), T::Int}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    CARRIER_BEAM(0), CARRIER_BEAM(1), CARRIER_BEAM(2), CARRIER_BEAM(3), CARRIER_BEAM(4), CARRIER_BEAM(5),
    CARRIER_BEAM(6), CARRIER_BEAM(7), CARRIER_BEAM(8),
    {"mf_LightFrom", BeamCarrierDevice_mf_LightFrom, T::Float},
    {"mi_NoMessageTrack", BeamCarrierDevice_mi_NoMessageTrack, T::Int},
    {"mi_BeamsMade", BeamCarrierDevice_mi_BeamsMade, T::Int},
    CARRIER_STATE(0), CARRIER_STATE(1), CARRIER_STATE(2), CARRIER_STATE(3),
    {"mo_Carriers", BeamCarrierDevice_mo_Carriers, T::Object, 4, 4},
    {"mi_RunOnStart", BeamCarrierDevice_mi_RunOnStart, T::Int},
    {"mk_owner", BeamCarrierDevice_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_AnimState", BeamCarrierDevice_mi_AnimState, T::Int},
    {"mi_TrackPair", BeamCarrierDevice_mi_TrackPair, T::Int},
    {"mo_Centre", BeamCarrierDevice_mo_Centre, T::Object},
    {"mo_Animated", BeamCarrierDevice_mo_Animated, T::Object},
};
// clang-format on
#undef CARRIER_BEAM
#undef CARRIER_STATE

// These indices select entries of kRefs and of the cached values, so the enum and the table must
// keep the same order.
enum : int { kTexture, kMessages, kRun, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, BeamCarrierDevice_C_Obj_BeamTexture},
    {AI_REF_Function, BeamCarrierDevice_C_Key_trk_Messages},
    {AI_REF_Function, BeamCarrierDevice_C_Key_trk_Run},
};
// One cache serves all devices, because the keys in it belong to the model and not to an instance.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached references before it fetches the buffer, so a caller that gets past its
// null test may read both. Call it before any Int, Float or Obj access.
AI_Instance* Device() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(BeamCarrierDevice_C_BufferSize);
}

// Gives null when the slot leads to no live object, and callers test for that.
OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }
// Reads the 4 x 4 array from its data offset, past the dimension words. Its 16 words take 64 bytes
// and end at 0xA0 + 0x40 = 0xE0, where the next variable starts. Row and column are not checked
// here, so callers keep both within 0 to 3.
OBJ_tdst_GameObject* Cell(int32_t row, int32_t i) {
    return AI_pst_LiveObject(aivars::Elem2<uint32_t>(BeamCarrierDevice_mo_Carriers_Data, 4, row, i));
}

const char* const kNoOwner = LevelObj_sz_NoOwnerPosition;

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

const AI_tdst_ModelLayout BeamCarrierDevice_gst_Layout = {"BeamCarrierDevice", 0, BeamCarrierDevice_C_BufferSize,
                                                          kVars};

// Runs when the message track takes a message of type 7 with id 1. The result of the selection is
// not needed, since no value is stored after it.
void BeamCarrierDevice_fn_SaveState(OBJ_tdst_GameObject* device) {
    AI_ProcedureContext context(device);
    if (!Device()) return;
    // The entry alone marks the device: no value goes into it.
    LevelObj_bSaveSelect(static_cast<uint32_t>(Int(BeamCarrierDevice_mk_owner)), nullptr);
}

// Selects the entry under the same owner key as SaveState and reads nothing from it, so the state
// words keep the values they had.
void BeamCarrierDevice_fn_LoadState(OBJ_tdst_GameObject* device) {
    AI_ProcedureContext context(device);
    if (!Device()) return;
    LevelObj_bLoadSelect(static_cast<uint32_t>(Int(BeamCarrierDevice_mk_owner)), kNoOwner);
}

// Searches the sender row from column 0 upward and reports the column, which is also the carrier's
// index in the other rows. The index is -1 on every exit without a match, and a sender listed
// twice gives the lower column.
void BeamCarrierDevice_fn_iFindCarrier(OBJ_tdst_GameObject* device, int32_t* index, OBJ_tdst_GameObject* sender) {
    AI_ProcedureContext context(device);
    *index = -1;
    // A null sender must be turned away here: an empty cell also reads as null and would match it.
    if (!Device() || !sender) return;
    for (int32_t i = 0; i < 4; ++i) {
        if (Cell(BeamCarrierDevice_C_RowSender, i) == sender) {
            *index = i;
            return;
        }
    }
}

// Makes one beam from a to b and reports its effect id, or -1 if there is no buffer or the effect
// could not be created. A missing texture object does not count as a failure: the beam is kept and
// its id reported.
void BeamCarrierDevice_fn_CreateBeam(OBJ_tdst_GameObject* device, int32_t* id, const MATH_tdst_Vector* a,
                                     const MATH_tdst_Vector* b, float width) {
    AI_ProcedureContext context(device);
    *id = -1;
    if (!Device()) return;
    const int32_t made = AI_EvalFunc_GFXCreate3_C(device, 1);
    // No parameter may be set on an effect that was not made, so the id stays -1.
    if (made == -1) return;
    AI_EvalFunc_GFXFlagsSet_C(device, made, 0, 1);
    AI_EvalFunc_GFXFlagsSet_C(device, made, 2, 1);
    AI_EvalFunc_GFXVectorParamSet_C(device, made, 1200, a);
    AI_EvalFunc_GFXVectorParamSet_C(device, made, 1201, b);
    AI_EvalFunc_GFXFloatParamSet_C(device, made, 1000, width);
    AI_EvalFunc_GFXFloatParamSet_C(device, made, 1001, 2.0f);
    AI_EvalFunc_GFXIntParamSet_C(device, made, 1100, 0x4C9B8474);
    if (OBJ_tdst_GameObject* texture = AI_pst_LiveObject(g_refs.aul_Values[kTexture]))
        AI_EvalFunc_GFXTextureFromObjectSet_C(device, made, texture, 0);
    *id = made;
}

// Is called on each run but does its work once: it returns until 2 seconds have passed since
// mf_LightFrom, and again once mi_BeamsMade is set.
void BeamCarrierDevice_fn_ShowBeamCross(OBJ_tdst_GameObject* device) {
    AI_ProcedureContext context(device);
    if (!Device() || Int(BeamCarrierDevice_mi_BeamsMade)) return;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(BeamCarrierDevice_mf_LightFrom), 2.0f)) return;
    // Set before the beams are made, so a beam that fails is not tried again on the next run.
    Int(BeamCarrierDevice_mi_BeamsMade) = 1;
    OBJ_tdst_GameObject* centre = Obj(BeamCarrierDevice_mo_Centre);
    // Without a centre object the cross stands at the world origin and its arms follow the world
    // axes.
    const MATH_tdst_Vector p = centre ? Position(centre) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector lx{7.0f, 0.0f, 0.0f}, ly{0.0f, 7.0f, 0.0f};
    MATH_tdst_Vector x = lx, y = ly;
    // The arms turn with the centre object; the results are added to p below, so they serve as
    // offsets from it.
    if (centre) {
        AI_EvalFunc_MATHVecLocalToGlobal_C(centre, &lx, &x);
        AI_EvalFunc_MATHVecLocalToGlobal_C(centre, &ly, &y);
    }
    // The drop d is not passed through the centre's rotation, so the outer beams hang along the
    // world's z axis however the centre is turned. For an unturned centre at (0, 0, 20), the x arm
    // ends at (7, 0, 20) and its drop at (7, 0, 5), while the wide middle beam rises to (0, 0,
    // 30).
    const MATH_tdst_Vector nx = Scale(x, -1.0f), ny = Scale(y, -1.0f), d{0.0f, 0.0f, -15.0f};
    const struct {
        MATH_tdst_Vector from, to;
        float width;
    } kBeams[9] = {
        {p, Add(p, {0.0f, 0.0f, 10.0f}), 1.0f},
        {p, Add(p, x), 0.25f},
        {p, Add(p, nx), 0.25f},
        {Add(p, x), Add(Add(p, x), d), 0.25f},
        {Add(p, nx), Add(Add(p, nx), d), 0.25f},
        {p, Add(p, y), 0.25f},
        {p, Add(p, ny), 0.25f},
        {Add(p, y), Add(Add(p, y), d), 0.25f},
        {Add(p, ny), Add(Add(p, ny), d), 0.25f},
    };
    // Each slot receives its id even when that is -1, so slot b always belongs to entry b of the
    // table.
    for (int32_t b = 0; b < 9; ++b) {
        int32_t id = -1;
        BeamCarrierDevice_fn_CreateBeam(device, &id, &kBeams[b].from, &kBeams[b].to, kBeams[b].width);
        Int(BeamCarrierDevice_mi_Beams + 4 * b) = id;
    }
    // Goes over the whole lit row twice, the second time with the two bit masks exchanged. The
    // first pass is complete for all four objects before the second begins.
    for (int32_t on : {1, 0}) {
        for (int32_t i = 0; i < 4; ++i) {
            if (OBJ_tdst_GameObject* lit = Cell(BeamCarrierDevice_C_RowLit, i))
                AI_EvalFunc_MTLLayerBitsChange_C(lit, 15, 1, on ? 0x800u : 0u, on ? 0u : 0x800u);
        }
    }
}

// Moves mi_AnimState from 0 (not started) to 1 (playing) to 3 (ended). Done is 0 only while the
// state is 1, so a device without a buffer counts as done.
void BeamCarrierDevice_fn_bAnimateOnce(OBJ_tdst_GameObject* device, int32_t* done) {
    AI_ProcedureContext context(device);
    *done = 1;
    if (!Device()) return;
    int32_t& state = Int(BeamCarrierDevice_mi_AnimState);
    OBJ_tdst_GameObject* animated = Obj(BeamCarrierDevice_mo_Animated);
    // Starting and testing for the end are separate branches, so the end flag is first read on the
    // call after the action was set. Without an animated object the first call still gives state 1
    // and the second gives 3.
    if (state == 0) {
        if (animated) AI_EvalFunc_ACTActionSet_C(animated, 1);
        state = 1;
    } else if (state == 1 && (!animated || AI_EvalFunc_ANILayerEndFlagGet_C(animated))) {
        state = 3;
    }
    *done = state == 1 ? 0 : 1;
}

// The tracks come in pairs, 0 and 1 or, from mi_TrackPair 4 upward, 2 and 3; second picks the
// later one of the pair. With mi_TrackPair 5 and second 1 the track is 2 + 1 = 3, with
// mi_TrackPair 3 and second 0 it is 0.
void BeamCarrierDevice_fn_StartCarrierTrack(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* carrier,
                                            int32_t second) {
    AI_ProcedureContext context(device);
    if (!Device() || !carrier) return;
    const int32_t base = Int(BeamCarrierDevice_mi_TrackPair) >= 4 ? 2 : 0;
    EVE_TrackStart(carrier, base + (second ? 1 : 0));
}

// Does nothing unless both objects exist, so a carrier without a load can still run its tracks.
// Note that the engine call takes the child first.
void BeamCarrierDevice_fn_Attach(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* father,
                                 OBJ_tdst_GameObject* child) {
    AI_ProcedureContext context(device);
    if (father && child) AI_EvalFunc_OBJFatherSet_C(child, father);
}

// Leaves a null object alone, which lets StepCarrier pass an empty load cell.
void BeamCarrierDevice_fn_Detach(OBJ_tdst_GameObject* device, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(device);
    if (object) AI_EvalFunc_OBJFatherDetach_C(object);
}

// Advances one carrier by at most one state per call. Finished is 0 for an index outside 0 to 3
// and for each call that starts or waits for the first track; in state 2 it tells whether the
// carrier's tracks have ended.
void BeamCarrierDevice_fn_StepCarrier(OBJ_tdst_GameObject* device, int32_t* finished, int32_t i) {
    AI_ProcedureContext context(device);
    *finished = 0;
    if (!Device() || i < 0 || i > 3) return;
    int32_t& state = Int(BeamCarrierDevice_mi_States + 4 * i);
    OBJ_tdst_GameObject* carrier = Cell(BeamCarrierDevice_C_RowCarrier, i);
    OBJ_tdst_GameObject* load = Cell(BeamCarrierDevice_C_RowLoad, i);
    // Read before the switch, so in state 1 it speaks of the first track and not of the second one
    // started in the same call. A missing carrier counts as ended: it reaches state 1, then 2,
    // then reports finished on its third call.
    const bool ended = !carrier || AI_EvalFunc_EVETracksEnded_C(carrier) != 0;
    switch (state) {
    case 0:
        // The load is attached before the track starts, so it moves with the carrier from the
        // first moment.
        BeamCarrierDevice_fn_Attach(device, carrier, load);
        BeamCarrierDevice_fn_StartCarrierTrack(device, carrier, 0);
        state = 1;
        break;
    case 1:
        if (!ended) return;
        state = 2;
        // The load is let go before the second track starts, otherwise it would travel back with
        // the carrier.
        BeamCarrierDevice_fn_Detach(device, load);
        BeamCarrierDevice_fn_StartCarrierTrack(device, carrier, 1);
        break;
    // The state stays 2, so later calls report the end again instead of restarting the cycle.
    case 2: *finished = ended ? 1 : 0; break;
    default: break;
    }
}

int32_t BeamCarrierDevice_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Device()) return AI_C_CodeCompiledEnd;
    // Each lit object gets its own copy of its visual before ShowBeamCross changes the material
    // layer bits on it.
    for (int32_t i = 0; i < 4; ++i)
        if (OBJ_tdst_GameObject* lit = Cell(BeamCarrierDevice_C_RowLit, i)) AI_EvalFunc_OBJVisualCopy_C(lit);
    BeamCarrierDevice_fn_LoadState(me);
    // With mi_NoMessageTrack set, track 0 is left as it is and this function does not install the
    // message handler.
    if (!Int(BeamCarrierDevice_mi_NoMessageTrack))
        if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t BeamCarrierDevice_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Device()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Messages come newest first, so a later one is handled before those that were waiting
    // already.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 2 && m.i_Id == 206) {
            int32_t i = -1;
            BeamCarrierDevice_fn_iFindCarrier(me, &i, AI_MainActorObject(m.pst_Sender.address()));
            if (i >= 0 && (Int(BeamCarrierDevice_mi_States + 4 * i) & (0x04 | 0x20)))
                AI_DiagError("BeamCarrierDevice : the carrier is busy");
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            BeamCarrierDevice_fn_SaveState(me);
        } else if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) {
            // Drops what is still waiting, which are the older messages, and ends the loop.
            AI_EvalFunc_MSGBoxEmpty_C(me);
            break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Puts the animated object into action 0, so that action 1 set by bAnimateOnce is a change, and
// starts the run track only if mi_RunOnStart is set.
int32_t BeamCarrierDevice_trk_Start() {
    if (!Device()) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* animated = Obj(BeamCarrierDevice_mo_Animated)) AI_EvalFunc_ACTActionSet_C(animated, 0);
    if (Int(BeamCarrierDevice_mi_RunOnStart))
        if (AI_Function* run = ModelFunction(g_refs.aul_Values[kRun])) AI_EvalFunc_AITrackSet_C(2, run);
    return AI_C_CodeCompiledEnd;
}

// The beam delay does not hold up the rest: animation and carriers advance from the first call,
// even while ShowBeamCross is still waiting out its 2 seconds.
int32_t BeamCarrierDevice_trk_Run() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Device()) return AI_C_CodeCompiledEnd;
    BeamCarrierDevice_fn_ShowBeamCross(me);
    int32_t done = 0;
    BeamCarrierDevice_fn_bAnimateOnce(me, &done);
    int32_t finished = 0;
    for (int32_t i = 0; i < 4; ++i) BeamCarrierDevice_fn_StepCarrier(me, &finished, i);
    if (finished == 1) AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}
