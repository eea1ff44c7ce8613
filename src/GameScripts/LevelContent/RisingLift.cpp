/*
 * Carries a platform up in phases, driven by a run track that start messages put on track 4. The
 * platform first rises while making a half turn, then stands still while a ring of pieces streams
 * downward past it, and after a stop request rises on to its top height. Set-up must come first,
 * because it records the heights, position and sight that the run track steers by. Phase, piece
 * index and frame step live in the object's variables and carry over from run to run. A stop
 * request may arrive at any time but is consulted during the piece stream.
 */
#include "GameScripts/LevelContent/RisingLift.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_Turned", RisingLift_mf_Turned, T::Float},
    {"mi_Phase", RisingLift_mi_Phase, T::Int},
    {"mi_Index", RisingLift_mi_Index, T::Int},
    {"mf_HalfTurn", RisingLift_mf_HalfTurn, T::Float},
    {"mi_Count", RisingLift_mi_Count, T::Int},
    {"mo_Platform", RisingLift_mo_Platform, T::Object},
    {"mf_FirstRise", RisingLift_mf_FirstRise, T::Float},
    {"mf_Top", RisingLift_mf_Top, T::Float},
    {"mv_Sight", RisingLift_mv_Sight, T::Vector},
    {"mo_Blocker", RisingLift_mo_Blocker, T::Object},
    {"mf_Bottom", RisingLift_mf_Bottom, T::Float},
    {"mf_Turns", RisingLift_mf_Turns - 4, T::Float, 4},
    {"ms_Stream", RisingLift_ms_Stream, T::SoundEvent},
    {"ms_Top", RisingLift_ms_Top, T::SoundEvent},
    {"mo_HiddenAtTop", RisingLift_mo_HiddenAtTop, T::Object},
    {"mf_X", RisingLift_mf_X, T::Float},
    {"mf_Dt", RisingLift_mf_Dt, T::Float},
    {"mf_Y", RisingLift_mf_Y, T::Float},
    {"mi_StopRequest", RisingLift_mi_StopRequest, T::Int},
    {"ms_Start", RisingLift_ms_Start, T::SoundEvent},
    {"mo_Pieces", RisingLift_mo_Pieces - 4, T::Object, RisingLift_C_Pieces},
};
// clang-format on

// A recycled piece's turns: the last is three quarters of a half turn.
constexpr float kTurns[4] = {0.0f, 1.5708f, 3.14159f, 2.35619f};
constexpr float kHalfTurnSeconds = 17.0f;
constexpr float kPi = 3.14159265f;
constexpr int32_t kSoundFamily = 2;

// The order must match kRefs below, since these values index the resolved keys.
enum : int { kPlayer, kRun, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, RisingLift_C_PlayerKey},
    {AI_REF_Function, RisingLift_C_Key_trk_Run},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Lift() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(RisingLift_C_BufferSize);
}

OBJ_tdst_GameObject* ObjectVar(int32_t offset) {
    return AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Ref(offset))));
}
OBJ_tdst_GameObject* Piece(int32_t i) {
    return AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Elem<int32_t>(RisingLift_mo_Pieces, i))));
}

void Sound(OBJ_tdst_GameObject* me, int32_t offset) {
    // An event value of 0 means that no sound is set for this moment.
    const uint32_t event = static_cast<uint32_t>(Int(offset));
    if (event != 0) AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, event);
}

// The player object's carried flag, when its variables reach it.
void Carried(int32_t value) {
    // Asks for variables that cover the flag's four bytes and writes nothing when they are not
    // available. The run track sets 1 when either rise begins and 0 when it ends.
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_refs.aul_Values[kPlayer]);
    if (AI_Instance* vars = LevelObj_pst_VarsOf(player, RisingLift_C_PlayerCarried + 4))
        aivars::Int(vars, RisingLift_C_PlayerCarried) = value;
}

// Types 110, 104 and 111 count whatever their id; a type 2 message needs the matching id as well.
bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsStop(const AI_Message& m) { return m.i_Type == 104 || m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

}  // namespace

const AI_tdst_ModelLayout RisingLift_gst_Layout = {"RisingLift", 0, RisingLift_C_BufferSize, kVars};

int32_t RisingLift_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lift()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            // The phase stays: a repeated start goes on where it was.
            if (AI_Function* run = ModelFunction(g_refs.aul_Values[kRun])) AI_EvalFunc_AITrackSet_C(4, run);
        } else if (IsStop(m)) {
            // Leaves the run track in place, because the lift still has to finish its stream and
            // the last rise.
            Int(RisingLift_mi_StopRequest) = 1;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t RisingLift_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lift()) return AI_C_CodeCompiledEnd;
    Float(RisingLift_mf_Turned) = 0.0f;
    Int(RisingLift_mi_Phase) = 0;
    Int(RisingLift_mi_Index) = 0;
    Int(RisingLift_mi_Count) = 0;
    // The run track divides by this value, so it has to be set before the first run.
    Float(RisingLift_mf_HalfTurn) = kHalfTurnSeconds;
    for (int32_t i = 0; i < 4; ++i) Elem<float>(RisingLift_mf_Turns, i) = kTurns[i];
    // The starting height of piece 0 becomes the line at which pieces are recycled. Unless it is
    // moved before then, piece 0 is therefore already due in the first run of the stream.
    if (OBJ_tdst_GameObject* first = Piece(0)) Float(RisingLift_mf_Bottom) = Position(first).z;
    if (OBJ_tdst_GameObject* platform = ObjectVar(RisingLift_mo_Platform)) {
        const MATH_tdst_Vector at = Position(platform);
        Float(RisingLift_mf_X) = at.x;
        Float(RisingLift_mf_Y) = at.y;
        Float(RisingLift_mf_FirstRise) = at.z + RisingLift_C_FirstRise;
        Float(RisingLift_mf_Top) = at.z + RisingLift_C_Top;
        Vec(RisingLift_mv_Sight) = Sight(platform);
    }
    if (OBJ_tdst_GameObject* blocker = ObjectVar(RisingLift_mo_Blocker)) {
        // The blocker is switched here and switched back when the platform reaches the top; the
        // flag value and the two collision arguments are reversed there.
        AI_EvalFunc_OBJStatusFlag200000Set_C(blocker, 1);
        AI_EvalFunc_COLCobFlagsSet_C(blocker, 0, 0xFF);
    }
    AI_EvalFunc_MSGBoxEnable_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t RisingLift_trk_Run() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lift()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* platform = ObjectVar(RisingLift_mo_Platform);
    // A reference into the object's variables: assigning to it changes the phase that the next run
    // sees.
    int32_t& phase = Int(RisingLift_mi_Phase);
    if (phase == 0) {
        // Measured once and kept for the whole ride, so each run moves by the same step however
        // the frame time varies later. The cap keeps a long first frame from making that step too
        // large. The code then falls through into phase 1 in the same run.
        Float(RisingLift_mf_Dt) = std::min(AI_EvalFunc_TIMEFrameGet_C(), RisingLift_C_MaxDt);
        phase = 1;
        Sound(me, RisingLift_ms_Start);
        Sound(me, RisingLift_ms_Stream);
        Carried(1);
    }
    const float dt = Float(RisingLift_mf_Dt);
    const float step = RisingLift_C_Speed * dt;
    if (phase == 1) {
        // A half turn is spread over 17 seconds of steps: with dt = 0.02 each run turns 0.02 *
        // 3.14159 / 17, about 0.0037 radians, which makes 850 runs.
        const float turn = dt * kPi / Float(RisingLift_mf_HalfTurn);
        float& turned = Float(RisingLift_mf_Turned);
        turned += turn;
        if (platform) {
            if (turned <= kPi) {
                AI_EvalFunc_OBJRotateWorldZ_C(platform, turn);
            } else {
                // The last step would pass the half turn: the sight is set.
                turned = kPi;
                // Setting the reverse of the sight recorded at set-up removes the rounding error
                // of the many small turns. While the platform is still rising, later runs end up
                // here again and set the same sight.
                const MATH_tdst_Vector back = Scale(Vec(RisingLift_mv_Sight), -1.0f);
                const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
                AI_EvalFunc_OBJSightBankingSet_C(platform, &back, &up);
            }
            // X and Y come from set-up, so the platform stays on its vertical line. Height alone
            // ends this phase, whether or not the half turn is complete.
            const MATH_tdst_Vector at{Float(RisingLift_mf_X), Float(RisingLift_mf_Y), Position(platform).z + step};
            AI_EvalFunc_OBJPosSet_C(platform, &at);
            if (at.z >= Float(RisingLift_mf_FirstRise)) {
                phase = 2;
                Carried(0);
            }
        }
        return AI_C_CodeCompiledEnd;
    }
    if (phase == 2) {
        int32_t& index = Int(RisingLift_mi_Index);
        // Keeps a stored index outside the ring from reaching past the piece table.
        index = std::clamp(index, 0, RisingLift_C_Pieces - 1);
        OBJ_tdst_GameObject* piece = Piece(index);
        if (piece && Position(piece).z <= Float(RisingLift_mf_Bottom)) {
            // The first piece at the bottom after a stop request is still
            // recycled; the second ends the stream.
            if (Int(RisingLift_mi_StopRequest)) {
                // The count before the increment decides: the first piece sees 0 and is recycled
                // as usual, the next sees 1 and starts phase 3. That run returns before the move
                // below, so the pieces stay where they are from then on.
                const int32_t before = Int(RisingLift_mi_Count)++;
                if (before >= 1) {
                    Sound(me, RisingLift_ms_Stream);
                    phase = 3;
                    Carried(1);
                    return AI_C_CodeCompiledEnd;
                }
            }
            const int32_t pick = AI_EvalFunc_MATHRandInt_C(0, 4);
            AI_EvalFunc_OBJRotateLocalZ_C(piece, Elem<float>(RisingLift_mf_Turns, std::clamp(pick, 0, 3)));
            // The piece before this one in the ring was recycled last and so sits on top of the
            // stack. Adding the ring size before the modulo keeps the result from going negative:
            // index 0 gives the last piece.
            OBJ_tdst_GameObject* previous = Piece((index + RisingLift_C_Pieces - 1) % RisingLift_C_Pieces);
            // Measured from the neighbour and not from a fixed height, so the gap stays the same
            // however far this piece overshot the bottom. Without a neighbour the piece's own
            // height serves.
            const float z = (previous ? Position(previous).z : Position(piece).z) + RisingLift_C_PieceGap;
            const MATH_tdst_Vector at{Float(RisingLift_mf_X), Float(RisingLift_mf_Y), z};
            AI_EvalFunc_OBJPosSet_C(piece, &at);
            index = (index + 1) % RisingLift_C_Pieces;
        }
        const MATH_tdst_Vector down{0.0f, 0.0f, -step};
        // The piece just recycled moves down with the others, which preserves the spacing set
        // above.
        for (int32_t i = 0; i < RisingLift_C_Pieces; ++i)
            if (OBJ_tdst_GameObject* p = Piece(i)) AI_EvalFunc_OBJMove_C(p, &down);
        return AI_C_CodeCompiledEnd;
    }
    if (phase == 3 && platform) {
        MATH_tdst_Vector at = Position(platform);
        // Cutting the last step off at the top makes the platform stop exactly there, and the test
        // below then holds through equality.
        at.z = std::min(at.z + step, Float(RisingLift_mf_Top));
        AI_EvalFunc_OBJPosSet_C(platform, &at);
        if (at.z >= Float(RisingLift_mf_Top)) {
            if (OBJ_tdst_GameObject* blocker = ObjectVar(RisingLift_mo_Blocker)) {
                AI_EvalFunc_OBJStatusFlag200000Set_C(blocker, 0);
                AI_EvalFunc_COLCobFlagsSet_C(blocker, 0xFF, 0);
            }
            if (OBJ_tdst_GameObject* hidden = ObjectVar(RisingLift_mo_HiddenAtTop)) {
                AI_EvalFunc_OBJStatusFlag200000Set_C(hidden, 1);
                AI_EvalFunc_OBJStatusFlag400000Set_C(hidden, 1);
            }
            Sound(me, RisingLift_ms_Top);
            Carried(0);
            // Ends the run track; without this the closing steps and the top sound would repeat on
            // each run.
            AI_EvalFunc_AITrackCurClear_C();
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t RisingLift_trk_RequestStop() {
    if (!Lift()) return AI_C_CodeCompiledEnd;
    // Sets the same flag as a stop message, then clears its own track so that it acts once.
    Int(RisingLift_mi_StopRequest) = 1;
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}
