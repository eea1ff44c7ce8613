#include "GameScripts/LevelContent/IO_CollapsingFloor.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;
using aivars::Elem2;

namespace {

using T = AI_LayoutType;

constexpr int32_t kG = IO_CollapsingFloor_C_Groups;
constexpr int32_t kP = IO_CollapsingFloor_C_Pieces;

constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Running", IO_CollapsingFloor_mi_Running, T::Int},
    {"mi_Stopped", IO_CollapsingFloor_mi_Stopped, T::Int},
    {"mi_GroupState", IO_CollapsingFloor_mi_GroupState_Data - 4, T::Int, kG},
    {"mf_GroupTime", IO_CollapsingFloor_mf_GroupTime, T::Float, kG},
    {"mi_DropCollision", IO_CollapsingFloor_mi_DropCollision, T::Int},
    {"mv_PiecePos", IO_CollapsingFloor_mv_PiecePos, T::Vector, kP, kG},
    {"mf_ShakeTime", IO_CollapsingFloor_mf_ShakeTime, T::Float},
    {"mi_ShakeStartMode", IO_CollapsingFloor_mi_ShakeStartMode, T::Int},
    {"mf_Drift", IO_CollapsingFloor_mf_Drift, T::Float, kP, kG},
    {"mi_PieceCount", IO_CollapsingFloor_mi_PieceCount_Data - 4, T::Int, kG},
    {"mi_StartTriggered", IO_CollapsingFloor_mi_StartTriggered, T::Int},
    {"mi_ShakeFull", IO_CollapsingFloor_mi_ShakeFull, T::Int},
    {"mi_FallMode", IO_CollapsingFloor_mi_FallMode, T::Int},
    {"mv_GroupBox", IO_CollapsingFloor_mv_GroupBox, T::Vector, 2, kG},
    {"mi_LoopMode", IO_CollapsingFloor_mi_LoopMode, T::Int},
    {"mo_Pieces", IO_CollapsingFloor_mo_Pieces, T::Object, kP, kG},
    {"mi_HideLanded", IO_CollapsingFloor_mi_HideLanded, T::Int},
    {"mo_ShakeSource", IO_CollapsingFloor_mo_ShakeSource, T::Object},
    {"mi_MarkGrid", IO_CollapsingFloor_mi_MarkGrid, T::Int},
    {"mi_Still", IO_CollapsingFloor_mi_Still_Data - 4, T::Int, kG},
    {"mv_ShakeA", IO_CollapsingFloor_mv_ShakeA, T::Vector},
    {"mi_FallSoundMode", IO_CollapsingFloor_mi_FallSoundMode, T::Int},
    {"mi_RayHeight", IO_CollapsingFloor_mi_RayHeight, T::Int},
    {"mf_FallFactor", IO_CollapsingFloor_mf_FallFactor, T::Float},
    {"mv_ShakeB", IO_CollapsingFloor_mv_ShakeB, T::Vector},
    {"ms_Fall", IO_CollapsingFloor_ms_Fall, T::SoundEvent},
    {"ms_Loop", IO_CollapsingFloor_ms_Loop, T::SoundEvent},
    {"mk_owner", IO_CollapsingFloor_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_RandomStart", IO_CollapsingFloor_mi_RandomStart, T::Int},
    {"mv_ShakeC", IO_CollapsingFloor_mv_ShakeC, T::Vector},
    {"mo_FallSource", IO_CollapsingFloor_mo_FallSource, T::Object},
    {"mi_LandSoundMode", IO_CollapsingFloor_mi_LandSoundMode, T::Int},
    {"mi_AppliedLoop", IO_CollapsingFloor_mi_AppliedLoop_Data - 4, T::Int, kG},
    {"mv_LandA", IO_CollapsingFloor_mv_LandA, T::Vector},
    {"mv_GridMin", IO_CollapsingFloor_mv_GridMin, T::Vector},
    {"mv_DriftDir", IO_CollapsingFloor_mv_DriftDir, T::Vector, kP, kG},
    {"mi_GroupCount", IO_CollapsingFloor_mi_GroupCount, T::Int},
    {"mf_FallAccel", IO_CollapsingFloor_mf_FallAccel, T::Float, kP, kG},
    {"mv_FallA", IO_CollapsingFloor_mv_FallA, T::Vector},
    {"mo_LandSource", IO_CollapsingFloor_mo_LandSource, T::Object},
    {"mv_LandB", IO_CollapsingFloor_mv_LandB, T::Vector},
    {"mv_GridMax", IO_CollapsingFloor_mv_GridMax, T::Vector},
    {"ms_ShakeStart", IO_CollapsingFloor_ms_ShakeStart, T::SoundEvent},
    {"ms_ShakeEnd", IO_CollapsingFloor_ms_ShakeEnd, T::SoundEvent},
    {"ms_Land", IO_CollapsingFloor_ms_Land, T::SoundEvent},
    {"mf_RayLength", IO_CollapsingFloor_mf_RayLength, T::Float},
    {"mv_Landing", IO_CollapsingFloor_mv_Landing, T::Vector, kP, kG},
    {"mv_LandNormal", IO_CollapsingFloor_mv_LandNormal, T::Vector, kP, kG},
    {"mv_FallB", IO_CollapsingFloor_mv_FallB, T::Vector},
    {"mv_LandC", IO_CollapsingFloor_mv_LandC, T::Vector},
    {"mi_CompanionToo", IO_CollapsingFloor_mi_CompanionToo, T::Int},
    {"mv_FallC", IO_CollapsingFloor_mv_FallC, T::Vector},
    {"mi_NoLandParticles", IO_CollapsingFloor_mi_NoLandParticles, T::Int},
};
// clang-format on

constexpr uint32_t kHiddenStatus = 0x200000u;
constexpr uint32_t kFallingFlag = 8u;
constexpr int32_t kStateMask = 0x3FF;
constexpr int32_t kKeptBits = 0xE000;
constexpr int32_t kStepMessage = 700;
constexpr float kBoxGrowth = 1.03f;
constexpr float kSnap = 0.1f;
constexpr float kMissDrop = 128.0f;
constexpr int32_t kGridAtSetup = 134;
constexpr int32_t kGridAtLanding = 128;
// The pulse a shaken hero feels: 0.001 s less the frame, at least 0.0001.
constexpr float kPulseSeconds = 0.001f;
constexpr float kShortestPulse = 0.0001f;
constexpr float kPulseStrength = 110.0f;
constexpr float kPulseDiscount = 120.0f;
constexpr uint32_t kRumbleKey = PadRumbleManager_C_ObjectKey;

enum : int { kShakeDefault, kFallDefault, kRumble, kMessages, kMain, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, IO_CollapsingFloor_C_Obj_ShakeSource},
    {AI_REF_GameObject, IO_CollapsingFloor_C_Obj_FallSource},
    {AI_REF_GameObject, kRumbleKey},
    {AI_REF_Function, IO_CollapsingFloor_C_Key_trk_Messages},
    {AI_REF_Function, IO_CollapsingFloor_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

bool IsFloor() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_b_InstanceCarriesLayout(AI_gpst_CurrentInstance, IO_CollapsingFloor_gst_Layout);
}

AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

int32_t& Word(int32_t g) { return Elem<int32_t>(IO_CollapsingFloor_mi_GroupState_Data, g); }
int32_t State(int32_t g) { return Word(g) & kStateMask; }
void SetState(int32_t g, int32_t s) { Word(g) = (Word(g) & kKeptBits) | s; }
float& GroupTime(int32_t g) { return Elem<float>(IO_CollapsingFloor_mf_GroupTime + 4, g); }
int32_t& PieceCount(int32_t g) { return Elem<int32_t>(IO_CollapsingFloor_mi_PieceCount_Data, g); }
int32_t& Applied(int32_t g) { return Elem<int32_t>(IO_CollapsingFloor_mi_AppliedLoop_Data, g); }
// Piece tables: element (piece, group) after the two dimension words.
template <typename X>
X& PieceVar(int32_t offset, int32_t p, int32_t g) {
    return Elem2<X>(offset + 8, kP, p, g);
}
MATH_tdst_Vector& Corner(int32_t c, int32_t g) { return Elem2<MATH_tdst_Vector>(IO_CollapsingFloor_mv_GroupBox + 8, 2, c, g); }
OBJ_tdst_GameObject* Piece(int32_t p, int32_t g) {
    return AI_pst_LiveObject(PieceVar<uint32_t>(IO_CollapsingFloor_mo_Pieces, p, g));
}
// The group's count, never beyond the table.
int32_t Count(int32_t g) { return std::clamp(PieceCount(g), 0, kP); }
int32_t GroupCount() { return std::clamp(Int(IO_CollapsingFloor_mi_GroupCount), 0, kG); }

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

void Sound(OBJ_tdst_GameObject* at, int32_t mode_offset, int32_t sound_offset, bool forced = false) {
    const uint32_t sound = Ref(sound_offset);
    if (!at || sound == 0) return;
    if (forced) AI_EvalFunc_SNDEventPlayForced_C(at, Int(mode_offset), sound);
    else AI_EvalFunc_SNDEventPlay_C(at, Int(mode_offset), sound);
}

void Particles(int32_t source_offset, int32_t g, int32_t a, int32_t b, int32_t c) {
    OBJ_tdst_GameObject* source = AI_pst_LiveObject(Ref(source_offset));
    if (!source) return;
    const MATH_tdst_Vector va = Vec(a), vb = Vec(b), vc = Vec(c);
    for (int32_t p = 0; p < Count(g); ++p) {
        OBJ_tdst_GameObject* piece = Piece(p, g);
        if (!piece) continue;
        const MATH_tdst_Vector at = Position(piece);
        AI_EvalFunc_OBJVisualEntryAdd_C(source, &at, &va, &vb, &vc, nullptr);
    }
}

bool HasCollision(OBJ_tdst_GameObject* piece) { return piece->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap; }
void Collision(OBJ_tdst_GameObject* piece, bool on) {
    if (!HasCollision(piece)) return;
    if (on) AI_EvalFunc_COLCobFlagsSet_C(piece, -1, 0);
    else AI_EvalFunc_COLCobFlagsSet_C(piece, 0, -1);
}
void HideAndDrop(OBJ_tdst_GameObject* piece) {
    AI_EvalFunc_OBJStatusFlagsSet_C(piece, kHiddenStatus, 0u);
    Collision(piece, false);
}

// The grid rectangle of the group's box, marked with the value.
void MarkGrid(int32_t g, int32_t value) {
    Vec(IO_CollapsingFloor_mv_GridMin) = Corner(0, g);
    Vec(IO_CollapsingFloor_mv_GridMax) = Corner(1, g);
    const MATH_tdst_Vector a = Vec(IO_CollapsingFloor_mv_GridMin), b = Vec(IO_CollapsingFloor_mv_GridMax);
    if (!LevelObj_bOnGrid(a)) return;
    AI_EvalFunc_GRIDLineTest_C(&a, &b, value);
}

// The point lies in the piece's bounding box grown by 3 %.
bool OnPiece(OBJ_tdst_GameObject* piece, const MATH_tdst_Vector& point) {
    MATH_tdst_Vector min{}, max{};
    AI_EvalFunc_COLBVLocalMinGet_C(piece, &min);
    AI_EvalFunc_COLBVLocalMaxGet_C(piece, &max);
    const MATH_tdst_Vector at = Position(piece);
    const MATH_tdst_Vector lo = Add(at, Scale(min, kBoxGrowth)), hi = Add(at, Scale(max, kBoxGrowth));
    return AI_EvalFunc_MATHPointInBox_C(&lo, &hi, &point) != 0;
}

bool OnGroup(int32_t g, OBJ_tdst_GameObject* actor) {
    if (!actor) return false;
    const MATH_tdst_Vector at = Position(actor);
    if (!AI_EvalFunc_MATHPointInBox_C(&Corner(0, g), &Corner(1, g), &at)) return false;
    for (int32_t p = 0; p < Count(g); ++p)
        if (OBJ_tdst_GameObject* piece = Piece(p, g); piece && OnPiece(piece, at)) return true;
    return false;
}

// The actors of the floor: the hero, and the companion when it counts.
struct Actors {
    OBJ_tdst_GameObject* who[2] = {nullptr, nullptr};
    bool told[2] = {false, false};
};

Actors FindActors() {
    Actors a;
    a.who[0] = AI_MainActorObject(1);
    if (Int(IO_CollapsingFloor_mi_CompanionToo)) a.who[1] = AI_MainActorObject(2);
    return a;
}

// A pulse straight into the rumble manager's lists, while it holds fewer
// than ten (a count outside 0..9 counts as full).
void Rumble() {
    OBJ_tdst_GameObject* manager = AI_pst_LiveObject(g_refs.aul_Values[kRumble]);
    AI_Instance* table = manager ? AI_pst_GetInstance(manager) : nullptr;
    if (!AI_b_InstanceHasBlock(table, PadRumbleManager_C_BufferSize)) return;
    int32_t& count = Var<int32_t>(table, PadRumbleManager_mi_PulseCount);
    if (count < 0 || count >= PadRumbleManager_C_MaxPulses) return;
    const float left = std::max(kPulseSeconds - AI_EvalFunc_TIMEFrameGet_C(), kShortestPulse);
    Elem<float>(table, PadRumbleManager_maf_PulseTime_Data, count) = left;
    Elem<float>(table, PadRumbleManager_maf_PulseStrength_Data, count) = kPulseStrength;
    Elem<float>(table, PadRumbleManager_maf_PulseDiscount_Data, count) = kPulseDiscount;
    ++count;
}

void LoopBit(int32_t g, bool on) {
    if (on) {
        Word(g) |= IO_CollapsingFloor_C_LoopBit;
        Applied(g) |= IO_CollapsingFloor_C_LoopBit;
    } else {
        Word(g) &= ~IO_CollapsingFloor_C_LoopBit;
        Applied(g) &= ~IO_CollapsingFloor_C_LoopBit;
    }
}

// One frame of the fall of a group's pieces; whether one was still above
// its landing height.
bool Fall(int32_t g) {
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    bool above = false;
    for (int32_t p = 0; p < Count(g); ++p) {
        OBJ_tdst_GameObject* piece = Piece(p, g);
        if (!piece) continue;
        const MATH_tdst_Vector landing = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_Landing, p, g);
        const MATH_tdst_Vector now = Position(piece);
        if (!(now.z > landing.z)) continue;
        above = true;
        if (OBJ_tdst_GameObject* source = AI_pst_LiveObject(Ref(IO_CollapsingFloor_mo_FallSource))) {
            const MATH_tdst_Vector a = Vec(IO_CollapsingFloor_mv_FallA), b = Vec(IO_CollapsingFloor_mv_FallB),
                                   c = Vec(IO_CollapsingFloor_mv_FallC);
            AI_EvalFunc_OBJVisualEntryAdd_C(source, &now, &a, &b, &c, nullptr);
        }
        MATH_tdst_Vector& previous = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_PiecePos, p, g);
        const float accel = PieceVar<float>(IO_CollapsingFloor_mf_FallAccel, p, g);
        const float fallen = 2.0f * now.z - previous.z + dt * dt * accel;
        MATH_tdst_Vector next{now.x, now.y, fallen};
        if (Length(Sub(next, landing)) < kSnap) next = landing;
        else next.z = std::clamp(fallen, landing.z, now.z);
        previous = now;
        const float speed = PieceVar<float>(IO_CollapsingFloor_mf_Drift, p, g);
        if (speed != 0.0f) {
            const MATH_tdst_Vector local = Scale(PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_DriftDir, p, g),
                                                 dt * speed);
            MATH_tdst_Vector world{};
            AI_EvalFunc_MATHVecLocalToGlobal_C(piece, &local, &world);
            next = Add(next, world);
        }
        AI_EvalFunc_OBJPosSet_C(piece, &next);
    }
    return above;
}

// Set-up of one group's pieces (step 3).
void SetUpGroup(OBJ_tdst_GameObject* me, int32_t g) {
    Corner(0, g) = {1e7f, 1e7f, 1e7f};
    Corner(1, g) = {-1e7f, -1e7f, -1e7f};
    PieceCount(g) = 0;
    Applied(g) = 0;
    for (int32_t p = 0; p < kP; ++p) {
        OBJ_tdst_GameObject* piece = Piece(p, g);
        if (!piece) break;
        if (!AI_EvalFunc_OBJExtFlags2Test_C(piece, 0x100))
            AI_DiagError("IO Collapsing Floor: a piece has no position rewind flag (0x100)");
        AI_EvalFunc_OBJExtFlagsSet_C(piece, 0x21u, 0u);
        ++PieceCount(g);
        GroupTime(g) = 0.0f;
        const MATH_tdst_Vector at = Position(piece);
        PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_PiecePos, p, g) = at;
        MATH_tdst_Vector min{}, max{};
        AI_EvalFunc_COLBVLocalMinGet_C(piece, &min);
        AI_EvalFunc_COLBVLocalMaxGet_C(piece, &max);
        const MATH_tdst_Vector lo = Add(at, min), hi = Add(at, max);
        MATH_tdst_Vector& box_lo = Corner(0, g);
        MATH_tdst_Vector& box_hi = Corner(1, g);
        box_lo = {std::min(box_lo.x, lo.x), std::min(box_lo.y, lo.y), std::min(box_lo.z, lo.z)};
        box_hi = {std::max(box_hi.x, hi.x), std::max(box_hi.y, hi.y), std::max(box_hi.z, hi.z)};
        box_lo.z *= 0.99f;
        box_hi.z *= 1.01f;
        static constexpr float kModeFactor[3] = {10.0f, 40.0f, 80.0f};
        const int32_t mode = Int(IO_CollapsingFloor_mi_FallMode);
        if (mode >= 0 && mode <= 2)
            PieceVar<float>(IO_CollapsingFloor_mf_FallAccel, p, g) = -Float(IO_CollapsingFloor_mf_FallFactor) * kModeFactor[mode];
        if (PieceVar<float>(IO_CollapsingFloor_mf_Drift, p, g) > 0.0f) {
            if (!AI_EvalFunc_OBJExtFlags2Test_C(piece, 0x200))
                AI_DiagError("IO Collapsing Floor: a drifting piece has no rotation rewind flag (0x200)");
            const MATH_tdst_Vector random{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f),
                                          AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f),
                                          AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f)};
            PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_DriftDir, p, g) = Normalised(random);
        }
        const MATH_tdst_Vector from{at.x, at.y, at.z + static_cast<float>(Int(IO_CollapsingFloor_mi_RayHeight))};
        const MATH_tdst_Vector ray{0.0f, 0.0f, -Float(IO_CollapsingFloor_mf_RayLength)};
        MATH_tdst_Vector& landing = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_Landing, p, g);
        MATH_tdst_Vector& normal = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_LandNormal, p, g);
        if (AI_EvalFunc_COLRayCast_C(piece, &from, &ray, -1, 0, 0, 1)) {
            AI_EvalFunc_COLRayHitPointGet_C(me, &landing);
            AI_EvalFunc_COLRayHitNormalGet_C(me, &normal);
        } else {
            landing = {at.x, at.y, at.z - kMissDrop};
            normal = {0.0f, 0.0f, 1.0f};
        }
        AI_EvalFunc_OBJExtFlagsSet_C(piece, 0u, kFallingFlag);
    }
}

}  // namespace

const AI_tdst_ModelLayout IO_CollapsingFloor_gst_Layout = {"IO_CollapsingFloor", 0, IO_CollapsingFloor_C_BufferSize,
                                                           kVars};

// ================================================================== procedures
void IO_CollapsingFloor_fn_ShakePiece(OBJ_tdst_GameObject* floor, int32_t group, int32_t piece) {
    AI_ProcedureContext context(floor);
    if (!floor || !IsFloor() || group < 0 || group >= kG || piece < 0 || piece >= kP) return;
    OBJ_tdst_GameObject* o = Piece(piece, group);
    if (!o) return;
    const float offset =
        AI_EvalFunc_MATHCos_C((Now() - GroupTime(group)) * 50.0f * static_cast<float>(piece + 1)) * 0.02f;
    const MATH_tdst_Vector rest = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_PiecePos, piece, group);
    const MATH_tdst_Vector at{rest.x, rest.y, rest.z + offset};
    AI_EvalFunc_OBJPosSet_C(o, &at);
}

void IO_CollapsingFloor_fn_SetGroupFalling(OBJ_tdst_GameObject* floor, int32_t group, int32_t flag) {
    AI_ProcedureContext context(floor);
    if (!floor || !IsFloor() || group < 0 || group >= kG) return;
    if (flag != 0 && flag != 1) return;
    for (int32_t p = 0; p < Count(group); ++p) {
        if (OBJ_tdst_GameObject* piece = Piece(p, group))
            AI_EvalFunc_OBJExtFlagsSet_C(piece, flag ? kFallingFlag : 0u, flag ? 0u : kFallingFlag);
    }
}

void IO_CollapsingFloor_fn_SaveGroups(OBJ_tdst_GameObject* floor) {
    AI_ProcedureContext context(floor);
    if (!floor || !IsFloor()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_CollapsingFloor_mk_owner)), nullptr)) return;
    const int32_t n = GroupCount();
    uint32_t bits = 0;
    for (int32_t g = 0; g < n; ++g)
        if (State(g) > IO_CollapsingFloor_C_Armed) bits |= 1u << (n - 1 - g);
    LevelObj_StoreInt(static_cast<int32_t>(bits));
}

void IO_CollapsingFloor_fn_RestoreGroups(OBJ_tdst_GameObject* floor) {
    AI_ProcedureContext context(floor);
    if (!floor || !IsFloor()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_CollapsingFloor_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    if (!LevelObj_bReadInt(&saved)) return;
    // Bits beyond the group count name no group.
    const int32_t n = GroupCount();
    const uint32_t bits = static_cast<uint32_t>(saved);
    for (int32_t g = n - 1; g >= 0; --g) {
        if (!((bits >> (n - 1 - g)) & 1u)) continue;
        SetState(g, IO_CollapsingFloor_C_Done);
        for (int32_t p = 0; p < Count(g); ++p) {
            OBJ_tdst_GameObject* piece = Piece(p, g);
            if (!piece) continue;
            const MATH_tdst_Vector landing = PieceVar<MATH_tdst_Vector>(IO_CollapsingFloor_mv_Landing, p, g);
            AI_EvalFunc_OBJPosSet_C(piece, &landing);
            if (Int(IO_CollapsingFloor_mi_HideLanded)) HideAndDrop(piece);
        }
    }
}

// ================================================================== tracks
int32_t IO_CollapsingFloor_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!IsFloor()) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1000))
        AI_DiagError("IO Collapsing Floor: the rewind flag 0x1000 is not set");
    if (static_cast<uint32_t>(Int(IO_CollapsingFloor_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Collapsing Floor: The owner key is not set for this object");
    if (Float(IO_CollapsingFloor_mf_RayLength) == 0.0f) {
        Float(IO_CollapsingFloor_mf_RayLength) = -1.0f;
        AI_DiagError("IO Collapsing Floor: the landing ray has no length");
    }
    if (Ref(IO_CollapsingFloor_mo_ShakeSource) == 0) {
        Ref(IO_CollapsingFloor_mo_ShakeSource) = g_refs.aul_Values[kShakeDefault];
        Ref(IO_CollapsingFloor_mo_FallSource) = g_refs.aul_Values[kFallDefault];
        Int(IO_CollapsingFloor_mi_NoLandParticles) = 0;
        Ref(IO_CollapsingFloor_mo_LandSource) = 0;
    }
    Int(IO_CollapsingFloor_mi_Stopped) = 0;
    Int(IO_CollapsingFloor_mi_GroupCount) = 0;
    for (int32_t g = 0; g < kG; ++g) {
        SetUpGroup(me, g);
        if (PieceCount(g) == 0) continue;
        ++Int(IO_CollapsingFloor_mi_GroupCount);
        GroupTime(g) = 0.0f;
        const bool random = Int(IO_CollapsingFloor_mi_RandomStart) != 0;
        if (Int(IO_CollapsingFloor_mi_StartTriggered)) {
            SetState(g, IO_CollapsingFloor_C_Triggered);
            if (random) GroupTime(g) = -AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
        } else {
            SetState(g, IO_CollapsingFloor_C_Armed);
            if (random) GroupTime(g) = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
        }
        if (Int(IO_CollapsingFloor_mi_MarkGrid)) MarkGrid(g, kGridAtSetup);
    }
    IO_CollapsingFloor_fn_RestoreGroups(me);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (Int(IO_CollapsingFloor_mi_Running)) {
        if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackCurChange_C(main);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_CollapsingFloor_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsFloor()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            if (Int(IO_CollapsingFloor_mi_Running)) continue;
            Int(IO_CollapsingFloor_mi_Running) = 1;
            for (int32_t g = 0; g < kG; ++g)
                if (PieceCount(g) > 0 && State(g) == IO_CollapsingFloor_C_Armed)
                    SetState(g, IO_CollapsingFloor_C_Triggered);
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
        } else if (m.i_Type == 111) {
            Int(IO_CollapsingFloor_mi_Stopped) = 1;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_CollapsingFloor_fn_SaveGroups(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_CollapsingFloor_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!IsFloor()) return AI_C_CodeCompiledEnd;
    const float now = Now();
    Actors actors = FindActors();
    OBJ_tdst_GameObject* hero = actors.who[0];
    bool pulse = false;
    bool all_done = true;
    for (int32_t g = 0; g < kG; ++g) {
        if (Count(g) == 0) continue;
        OBJ_tdst_GameObject* first = Piece(0, g);
        if (State(g) == IO_CollapsingFloor_C_Armed) {
            bool stepped = false;
            for (int a = 0; a < 2; ++a) {
                if (!OnGroup(g, actors.who[a])) continue;
                stepped = true;
                if (!actors.told[a]) {
                    actors.told[a] = true;
                    AI_Message m = LevelObj_Message(2, kStepMessage, me);
                    AI_EvalFunc_MSGSend_C(actors.who[a], &m);
                }
            }
            if (stepped) SetState(g, IO_CollapsingFloor_C_Triggered);
        }
        if (State(g) == IO_CollapsingFloor_C_Triggered) {
            GroupTime(g) = now + GroupTime(g);
            Sound(first, IO_CollapsingFloor_mi_ShakeStartMode, IO_CollapsingFloor_ms_ShakeStart);
            if (Ref(IO_CollapsingFloor_ms_Loop) != 0) {
                Sound(first, IO_CollapsingFloor_mi_LoopMode, IO_CollapsingFloor_ms_Loop);
                LoopBit(g, true);
            }
            Particles(IO_CollapsingFloor_mo_ShakeSource, g, IO_CollapsingFloor_mv_ShakeA, IO_CollapsingFloor_mv_ShakeB,
                      IO_CollapsingFloor_mv_ShakeC);
            SetState(g, IO_CollapsingFloor_C_Shaking);
        }
        if (State(g) == IO_CollapsingFloor_C_Shaking) {
            const float shake = Float(IO_CollapsingFloor_mf_ShakeTime);
            if (now - GroupTime(g) >= shake) {
                SetState(g, IO_CollapsingFloor_C_FallStart);
            } else {
                const bool occupied = Int(IO_CollapsingFloor_mi_ShakeFull) || OnGroup(g, actors.who[0]) ||
                                      OnGroup(g, actors.who[1]);
                if (occupied) {
                    if (!Elem<int32_t>(IO_CollapsingFloor_mi_Still_Data, g))
                        for (int32_t p = 0; p < Count(g); ++p) IO_CollapsingFloor_fn_ShakePiece(me, g, p);
                    if (hero && AI_EvalFunc_COLReportTest_C(hero, 64)) pulse = true;
                } else {
                    GroupTime(g) -= shake;
                    SetState(g, IO_CollapsingFloor_C_FallStart);
                }
            }
        }
        if (State(g) == IO_CollapsingFloor_C_FallStart) {
            if (Ref(IO_CollapsingFloor_mo_FallSource) != 0)
                Particles(IO_CollapsingFloor_mo_ShakeSource, g, IO_CollapsingFloor_mv_ShakeA,
                          IO_CollapsingFloor_mv_ShakeB, IO_CollapsingFloor_mv_ShakeC);
            for (int32_t p = 0; p < Count(g); ++p) {
                OBJ_tdst_GameObject* piece = Piece(p, g);
                if (piece && Int(IO_CollapsingFloor_mi_DropCollision)) Collision(piece, false);
            }
            if (Ref(IO_CollapsingFloor_ms_Loop) != 0 && Ref(IO_CollapsingFloor_ms_ShakeEnd) != 0) {
                Sound(first, IO_CollapsingFloor_mi_LoopMode, IO_CollapsingFloor_ms_ShakeEnd);
                LoopBit(g, false);
            }
            Sound(first, IO_CollapsingFloor_mi_FallSoundMode, IO_CollapsingFloor_ms_Fall);
            SetState(g, IO_CollapsingFloor_C_Falling);
            IO_CollapsingFloor_fn_SetGroupFalling(me, g, 1);
        }
        if (State(g) == IO_CollapsingFloor_C_Falling) {
            if (!Fall(g)) {
                IO_CollapsingFloor_fn_SetGroupFalling(me, g, 0);
                SetState(g, IO_CollapsingFloor_C_Landed);
            }
        }
        if (State(g) == IO_CollapsingFloor_C_Landed) {
            if (Int(IO_CollapsingFloor_mi_MarkGrid)) MarkGrid(g, kGridAtLanding);
            Sound(first, IO_CollapsingFloor_mi_LandSoundMode, IO_CollapsingFloor_ms_Land);
            if (!Int(IO_CollapsingFloor_mi_NoLandParticles))
                Particles(IO_CollapsingFloor_mo_LandSource, g, IO_CollapsingFloor_mv_LandA, IO_CollapsingFloor_mv_LandB,
                          IO_CollapsingFloor_mv_LandC);
            SetState(g, IO_CollapsingFloor_C_ToHide);
        }
        if (State(g) == IO_CollapsingFloor_C_ToHide) {
            if (Int(IO_CollapsingFloor_mi_HideLanded))
                for (int32_t p = 0; p < Count(g); ++p)
                    if (OBJ_tdst_GameObject* piece = Piece(p, g)) HideAndDrop(piece);
            SetState(g, IO_CollapsingFloor_C_Done);
        }
        if (State(g) != IO_CollapsingFloor_C_Done) all_done = false;
    }
    if (pulse) Rumble();
    if (all_done) AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_CollapsingFloor_trk_Save() {
    IO_CollapsingFloor_fn_SaveGroups(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_CollapsingFloor_trk_Refresh() {
    if (!IsFloor()) return AI_C_CodeCompiledEnd;
    const bool hide = Int(IO_CollapsingFloor_mi_HideLanded) != 0;
    for (int32_t g = 0; g < kG; ++g) {
        const int32_t state = State(g);
        OBJ_tdst_GameObject* first = Piece(0, g);
        if (state < IO_CollapsingFloor_C_ToHide) {
            for (int32_t p = 0; p < Count(g); ++p) {
                OBJ_tdst_GameObject* piece = Piece(p, g);
                if (!piece) continue;
                const bool falling = state == IO_CollapsingFloor_C_Falling;
                AI_EvalFunc_OBJExtFlagsSet_C(piece, falling ? kFallingFlag : 0u, falling ? 0u : kFallingFlag);
                if (state < IO_CollapsingFloor_C_FallStart) Collision(piece, true);
                if (hide) {
                    AI_EvalFunc_OBJStatusFlagsSet_C(piece, 0u, kHiddenStatus);
                    Collision(piece, true);
                }
            }
        }
        const int32_t bit = Word(g) & IO_CollapsingFloor_C_LoopBit;
        if (bit == (Applied(g) & IO_CollapsingFloor_C_LoopBit)) continue;
        if ((state & IO_CollapsingFloor_C_Shaking) && !bit) {
            Sound(first, IO_CollapsingFloor_mi_LoopMode, IO_CollapsingFloor_ms_Loop, true);
        } else if (bit) {
            if (Ref(IO_CollapsingFloor_ms_Loop) != 0 && Ref(IO_CollapsingFloor_ms_ShakeEnd) != 0)
                Sound(first, IO_CollapsingFloor_mi_LoopMode, IO_CollapsingFloor_ms_ShakeEnd, true);
        }
        Applied(g) = (Applied(g) & ~IO_CollapsingFloor_C_LoopBit) | bit;
    }
    return AI_C_CodeCompiledEnd;
}
