// The moon-rod puzzle's scripted parts: the opening that shows the
// mechanism, the rods sliding into the holder, the light beams, the
// speaker's timed actions, the hint lines and the finishing of a sequence
// once the hero's pad input is back.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;
using moonrods::Obj;

namespace {

constexpr float kQuarter = 1.570796f;
constexpr float kBeamWidth = 0.6f;
// Beams that start or end at a relay do so this far below it.
constexpr float kRelayDrop = 2.25f;

// These accessors return references into the puzzle's own variables, so the state outlives each
// call and the tracks can continue from it on the next run. The puzzle must be the current object
// when they are used.
int32_t& Phase() { return Int(GP13_MoonRods_mi_Phase); }
int32_t& Step() { return Int(GP13_MoonRods_mi_Step); }
// Holds different things in different steps: the moves of the opening start with it at zero, while
// the waits in steps 30 and 51 read it as the time they count from. A step that hands over has to
// leave it in the form the next one expects.
float& Progress() { return Float(GP13_MoonRods_mf_Progress); }
// Reused along the light show: in step 44 the height of the beam's lower end above the receptor,
// in step 45 the charge reached so far, and from step 46 the length of the growing beams. Zero
// also tells the beam groups that nothing is drawn yet.
float& R() { return Float(GP13_MoonRods_mf_BeamLength); }
// An absolute height during the sky beam (steps 42 to 44), then a distance to grow to. SkyBeam
// makes the switch when it finishes.
float& Target() { return Float(GP13_MoonRods_mf_TargetLength); }
// Ids lie four bytes apart. Slot 0 is the sky beam, and slots 1 to 4, 5 to 8 and 9 to 12 belong to
// the three groups below.
int32_t& BeamId(int32_t i) { return Int(GP13_MoonRods_mi_Beams + 4 * i); }

MATH_tdst_Vector PositionOf(int32_t offset) {
    OBJ_tdst_GameObject* o = Obj(offset);
    // A missing object yields the origin, so callers need no null test, but a beam to it would end
    // there.
    return o ? Position(o) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}
MATH_tdst_Vector RelayPoint(int32_t offset) {
    MATH_tdst_Vector p = PositionOf(offset);
    p.z -= kRelayDrop;
    return p;
}
float DistanceBetween(int32_t a, int32_t b) {
    OBJ_tdst_GameObject* x = Obj(a);
    OBJ_tdst_GameObject* y = Obj(b);
    // A missing object gives zero. Used as a target length, zero is reached at once, so the growth
    // steps still move on.
    return x && y ? std::sqrt(AI_EvalFunc_OBJDistanceSquared_C(x, y)) : 0.0f;
}

int32_t Beam(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    // Stays -1 when no beam could be made, and that value goes into the id variable like a real
    // id.
    int32_t id = -1;
    GP13_MoonRods_fn_CreateBeam(AI_gpst_CurrentGameObject, &id, &a, &b, kBeamWidth);
    return id;
}

// The point `length` from s towards t; s itself when t is s.
MATH_tdst_Vector Towards(const MATH_tdst_Vector& s, const MATH_tdst_Vector& t, float length) {
    MATH_tdst_Vector d = Sub(t, s);
    // A zero difference has no direction that could be scaled to a length.
    if (IsNull(d)) return s;
    AI_EvalFunc_MATHVecScaleTo_C(&d, length);
    return {s.x + d.x, s.y + d.y, s.z + d.z};
}

// The four beams of a group: their ends and the variables of their ids.
struct Group {
    MATH_tdst_Vector from[4], to[4];
    // The first of four consecutive id slots; beam i uses first_id + i.
    int32_t first_id;
};

Group ReceptorToRelays() {
    Group g{};
    const MATH_tdst_Vector p = PositionOf(GP13_MoonRods_mo_Receptor);
    const int32_t relays[4] = {GP13_MoonRods_mo_Relay0, GP13_MoonRods_mo_Relay1, GP13_MoonRods_mo_Relay2,
                               GP13_MoonRods_mo_Relay3};
    for (int i = 0; i < 4; ++i) {
        g.from[i] = p;
        g.to[i] = RelayPoint(relays[i]);
    }
    g.first_id = 1;
    return g;
}

Group RelaysToHandles() {
    Group g{};
    const int32_t relays[4] = {GP13_MoonRods_mo_Relay0, GP13_MoonRods_mo_Relay1, GP13_MoonRods_mo_Relay2,
                               GP13_MoonRods_mo_Relay3};
    // Handles 3 and 2 are swapped against their numbers: relay 2 lights handle 3 and relay 3
    // lights handle 2. Entry i of both tables forms one beam, so reorder them together.
    const int32_t handles[4] = {GP13_MoonRods_mo_Handle0, GP13_MoonRods_mo_Handle1, GP13_MoonRods_mo_Handle3,
                                GP13_MoonRods_mo_Handle2};
    for (int i = 0; i < 4; ++i) {
        g.from[i] = RelayPoint(relays[i]);
        g.to[i] = PositionOf(handles[i]);
    }
    g.first_id = 5;
    return g;
}

Group SocketsToBones() {
    Group g{};
    // The same 0, 1, 3, 2 order as the handles, matched by bones 10, 11, 13, 12. Step 31 and the
    // end of the slide attach rods and sockets in the same pairing.
    const int32_t sockets[4] = {GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Socket1, GP13_MoonRods_mo_Socket3,
                                GP13_MoonRods_mo_Socket2};
    const int32_t bones[4] = {GP13_MoonRods_mo_Bone10, GP13_MoonRods_mo_Bone11, GP13_MoonRods_mo_Bone13,
                              GP13_MoonRods_mo_Bone12};
    for (int i = 0; i < 4; ++i) {
        g.from[i] = PositionOf(sockets[i]);
        g.to[i] = PositionOf(bones[i]);
    }
    g.first_id = 9;
    return g;
}

void DestroyGroup(const Group& g) {
    for (int i = 0; i < 4; ++i) {
        moonrods::DestroyBeam(BeamId(g.first_id + i));
        // Cleared so that a later pass does not destroy the same id twice.
        BeamId(g.first_id + i) = -1;
    }
}

// Draws the group in full (keep: the ids go to their variables).
void DrawFull(const Group& g, bool keep) {
    for (int i = 0; i < 4; ++i) {
        const int32_t id = Beam(g.from[i], g.to[i]);
        // Without keep the ids are dropped, so DestroyGroup cannot remove these beams later.
        // ShowFinalBeams uses this for the layout that stays.
        if (keep) BeamId(g.first_id + i) = id;
    }
}

void DrawLength(const Group& g, float length) {
    // Overwrites the stored ids without destroying what they named, so a caller growing a group
    // must call DestroyGroup first when beams from the previous frame exist.
    for (int i = 0; i < 4; ++i) BeamId(g.first_id + i) = Beam(g.from[i], Towards(g.from[i], g.to[i], length));
}

void HandlesLit() {
    moonrods::ItemValue(GP13_MoonRods_mo_Handle0, 60, 0, 255);
    // Handle 0 gets a fixed 255, while the other three take their lit value from a puzzle
    // variable.
    const int32_t on = Int(GP13_MoonRods_mi_HandleOn);
    moonrods::ItemValue(GP13_MoonRods_mo_Handle1, 52, 0, on);
    moonrods::ItemValue(GP13_MoonRods_mo_Handle3, 58, 0, on);
    moonrods::ItemValue(GP13_MoonRods_mo_Handle2, 59, 0, on);
}

MATH_tdst_Vector SkyTop() {
    MATH_tdst_Vector p = PositionOf(GP13_MoonRods_mo_Receptor);
    // The same 20 units that step 42 adds for the animated sky beam, so both versions start at the
    // same height.
    p.z += 20.0f;
    return p;
}

bool LayerEnded(int32_t offset) {
    OBJ_tdst_GameObject* o = Obj(offset);
    // A missing object counts as finished, which keeps a sequence from waiting forever on its
    // animation.
    return !o || AI_EvalFunc_ANILayerEndFlagGet_C(o) != 0;
}

// Starts the feedback of a column move. When the opening runs step by step, the step that sees the
// move finish calls PlayStop with the same two values before it starts the next feedback.
void PlayKeptStart(int raise, int lower) {
    GP13_MoonRods_fn_MechanismFeedback(AI_gpst_CurrentGameObject, 1, raise, lower);
}
void PlayStop(int raise, int lower) { GP13_MoonRods_fn_MechanismFeedback(AI_gpst_CurrentGameObject, 0, raise, lower); }

// Must run between two column moves, because lift and turn keep their progress in these variables
// across frames and the next move has to begin from zero.
void ResetMove() {
    Progress() = 0.0f;
    Float(GP13_MoonRods_mf_TurnDone) = 0.0f;
}

void ArmOut(int32_t arm) {
    const moonrods::Arm& a = moonrods::kArms[arm];
    // Step 100 tied the sockets to the column; this one is freed so that the arm can move by
    // itself. Step 106 or 111 attaches it again.
    moonrods::Detach(a.socket);
    moonrods::ItemValue(a.handle, a.action, 0, Int(GP13_MoonRods_mi_HandleOn));
    moonrods::Play(GP13_MoonRods_ms_TransferStart);
    moonrods::Burst(a.particle_start);
    moonrods::Burst(a.particle_end);
}

// Hands the puzzle over to play. It is reached through step 113, whether the opening ran through
// or FinishOpening jumped there, so both routes share this setup.
void EndOfOpening() {
    moonrods::RaiseRewindLock();
    Phase() = GP13_MoonRods_C_Playing;
    Int(GP13_MoonRods_mi_Level) = 0;
    Int(GP13_MoonRods_mi_IntroFlag) = 0;
    moonrods::StartTimer(2.0f);
    Int(GP13_MoonRods_mi_SpeakerStep) = 0;
    // Replaces whatever track 3 was running. The two-second timer started above delays the first
    // speaker action, since that track does nothing until the timer has run.
    moonrods::SetTrack(3, moonrods::kFnSpeakerActions);
    for (const auto& a : moonrods::kArms) Int(a.flag) = 1;
    Progress() = 0.0f;
    Float(GP13_MoonRods_mf_TurnDone) = 0.0f;
    Int(GP13_MoonRods_mi_LeverTurning) = 0;
    Int(GP13_MoonRods_mi_MoveRunning) = 0;
    static const struct {
        int32_t zone, word;
    } kWords[6] = {{GP13_MoonRods_mo_Zone0, 12}, {GP13_MoonRods_mo_Zone3, 2},   {GP13_MoonRods_mo_Zone1, 14},
                   {GP13_MoonRods_mo_Zone2a, 0}, {GP13_MoonRods_mo_Zone2b, 11}, {GP13_MoonRods_mo_Zone2c, 7}};
    for (const auto& w : kWords)
        if (OBJ_tdst_GameObject* z = Obj(w.zone)) AI_EvalFunc_COLZDEValueSet_C(z, 2, w.word);
    for (int32_t part : {GP13_MoonRods_mo_ColumnPartE0, GP13_MoonRods_mo_ColumnPart23C, GP13_MoonRods_mo_ColumnPart150,
                         GP13_MoonRods_mo_ColumnPart14C, GP13_MoonRods_mo_ColumnPart188, GP13_MoonRods_mo_ColumnPart2B4,
                         GP13_MoonRods_mo_ColumnPart160, GP13_MoonRods_mo_ColumnPart11C})
        moonrods::Attach(part, GP13_MoonRods_mo_Column);
    // FinishOpening ties the lift to the column to carry it along; from here on the column moves
    // without it.
    moonrods::Detach(GP13_MoonRods_mo_Lift);
    moonrods::ItemValue(GP13_MoonRods_mo_Handle3, 58, 0, Int(GP13_MoonRods_mi_HandleOn));
    moonrods::SendTo(GP13_MoonRods_mo_Handle3, 110, 0);
    // Ends the opening's own track, so this setup is not repeated on the next frame.
    AI_EvalFunc_AITrackCurClear_C();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    GP13_MoonRods_fn_LockLevers(me, 0);
    if (OBJ_tdst_GameObject* lever = Obj(GP13_MoonRods_mo_LeverA)) IO_RotatingLever_fn_SetTurnLimits(lever, kQuarter, -1.0f);
}

void SocketsOntoColumn() {
    for (int32_t s : {GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Socket1, GP13_MoonRods_mo_Socket3,
                      GP13_MoonRods_mo_Socket2})
        moonrods::Attach(s, GP13_MoonRods_mo_Column);
}

// Jumps the opening to its end layout.
void FinishOpening() {
    // The rods hang on sockets that move with the column. They are freed before the column is
    // placed, so that its jump does not drag them away from the fixed spots set below.
    moonrods::Detach(GP13_MoonRods_mo_Rod1);
    moonrods::Detach(GP13_MoonRods_mo_Rod2);
    // Sockets and lift are attached before the column is moved, so they travel with it to its end
    // position.
    SocketsOntoColumn();
    moonrods::Attach(GP13_MoonRods_mo_Lift, GP13_MoonRods_mo_Column);
    OBJ_tdst_GameObject* rod0 = Obj(GP13_MoonRods_mo_Rod0);
    // Both delivered rods take the direction of rod 0, or the y axis when rod 0 is missing.
    const MATH_tdst_Vector sight = rod0 ? Sight(rod0) : MATH_tdst_Vector{0.0f, 1.0f, 0.0f};
    static const struct {
        int32_t rod;
        // Rod 2 ends about 5 units above rod 1 (-51.1426 against -56.1425). This matches the
        // opening, where the column goes back up by 5 between the two deliveries.
        MATH_tdst_Vector at;
    } kRods[2] = {{GP13_MoonRods_mo_Rod1, {22.2173f, 31.2017f, -56.1425f}},
                  {GP13_MoonRods_mo_Rod2, {22.1981f, 31.1841f, -51.1426f}}};
    for (const auto& r : kRods) {
        if (OBJ_tdst_GameObject* rod = Obj(r.rod)) {
            AI_EvalFunc_OBJPosSet_C(rod, &r.at);
            if (!IsNull(sight)) AI_EvalFunc_OBJSightSet_C(rod, &sight);
        }
    }
    if (OBJ_tdst_GameObject* column = Obj(GP13_MoonRods_mo_Column)) {
        const MATH_tdst_Vector at{35.0f, 44.0f, -86.6422f};
        AI_EvalFunc_OBJPosSet_C(column, &at);
    }
    if (OBJ_tdst_GameObject* hero = moonrods::Cached(moonrods::kHero)) {
        MATH_tdst_Vector at = Position(hero);
        at.z = -64.3993f;
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        // Placed, not moved: his collision starts from there, so a floor
        // between his old place and the ledge does not hold him back.
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
    }
    moonrods::Attach(GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Pedestal1);
    moonrods::Attach(GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Pedestal2);
    // Lets the next run of the opening track fall into its default branch, which calls
    // EndOfOpening.
    Step() = 113;
    moonrods::Action(GP13_MoonRods_mo_Speaker, 0);
    if (OBJ_tdst_GameObject* column = Obj(GP13_MoonRods_mo_Column)) {
        // Turns the column back to its starting direction, undoing a quarter turn that was under
        // way. A null vector is skipped, as it gives no direction.
        const MATH_tdst_Vector start = Vec(GP13_MoonRods_mv_StartSight);
        if (!IsNull(start)) AI_EvalFunc_OBJSightSet_C(column, &start);
    }
    moonrods::Say(4, 2, 1.0f);
}

void SkyBeam() {
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    // At exactly 20 this is the first frame and no beam exists yet; below that, the beam of the
    // previous frame has to go before a new one is drawn.
    if (R() < 20.0f) {
        moonrods::DestroyBeam(BeamId(0));
        BeamId(0) = -1;
    }
    const MATH_tdst_Vector p = PositionOf(GP13_MoonRods_mo_Receptor);
    const MATH_tdst_Vector top{p.x, p.y, Target()};
    // The lower end falls at 40 a second, so 20 units take half a second. With dt = 0.1 the beam
    // is drawn at heights 20, 16, 12 and 8; at 4 the next move would reach zero, so the full beam
    // is drawn and stays.
    if (R() - 40.0f * dt <= 0.0f) {
        BeamId(0) = Beam(top, p);
        moonrods::Play(GP13_MoonRods_ms_FirstBeam);
        moonrods::Action(GP13_MoonRods_mo_BeamAnimated, 3);
        R() = 0.0f;
        // The distance to relay 0 stands for all four beams, which therefore finish in the same
        // frame.
        Target() = DistanceBetween(GP13_MoonRods_mo_Receptor, GP13_MoonRods_mo_Relay0);
        Step() = 45;
        return;
    }
    BeamId(0) = Beam(top, {p.x, p.y, p.z + R()});
    R() -= 40.0f * dt;
}

void Charge() {
    const float c = R() + Float(GP13_MoonRods_mf_ChargeRate) * AI_EvalFunc_TIMEFrameGet_C();
    const int32_t full = Int(GP13_MoonRods_mi_FullCharge);
    int32_t value;
    // The charge has to exceed the full value, not just reach it. With a full charge of 255 and 5
    // added per frame, 250 becomes 255 and is shown, and the next frame's 260 is cut back to 255
    // and ends the step.
    if (c > static_cast<float>(full)) {
        Step() = 46;
        // The beams of step 46 read zero as a sign that none of them has been drawn.
        R() = 0.0f;
        value = full;
    } else {
        R() = c;
        value = static_cast<int32_t>(std::lround(c));
    }
    GP13_MoonRods_fn_SetReceptorLevel(AI_gpst_CurrentGameObject, value);
}

void ReceptorBeams() {
    const Group g = ReceptorToRelays();
    if (R() > 0.0f) DestroyGroup(g);
    float l = R() + 80.0f * AI_EvalFunc_TIMEFrameGet_C();
    // Gives the first beams a visible length even on a very short frame, and makes R() positive so
    // that the next frame knows to destroy them.
    if (R() == 0.0f && l < 1.6f) l = 1.6f;
    if (l >= Target()) {
        // Length beyond the relays carries over into the next group. From 29 of 30 with dt = 0.05,
        // l is 33, so the beams to the handles start at 3; with dt = 1/60 the excess is about 0.33
        // and is raised to 1.6.
        float e = l - Target();
        if (e < 1.6f) e = 1.6f;
        DrawFull(g, true);
        moonrods::ItemValue(GP13_MoonRods_mo_Relay0, 25, 2, Int(GP13_MoonRods_mi_RelayItemEnd));
        DrawLength(RelaysToHandles(), e);
        // Left above zero on purpose: GrowGroup in step 47 then removes the short handle beams
        // just drawn before it redraws them longer.
        R() = e;
        Target() = DistanceBetween(GP13_MoonRods_mo_Relay0, GP13_MoonRods_mo_Handle0);
        Step() = 47;
        return;
    }
    R() = l;
    DrawLength(g, l);
}

// Relay-to-handle (47) and socket-to-holder (49) groups grow at 100 a
// second; true when the group is drawn in full.
bool GrowGroup(const Group& g) {
    // Zero means that this group has no beams yet. Step 47 starts above zero because ReceptorBeams
    // already drew some, step 49 starts at zero.
    if (R() > 0.0f) DestroyGroup(g);
    const float l = R() + 100.0f * AI_EvalFunc_TIMEFrameGet_C();
    if (l >= Target()) {
        // R() and Target() are left as they are here; the calling step sets them for the next
        // group.
        DrawFull(g, true);
        return true;
    }
    R() = l;
    DrawLength(g, l);
    return false;
}

}  // namespace

// Moves the four rods backwards along their sight by 1.9 each, at one unit a second, and reports
// done once all have arrived. It must be called every frame, since each call adds one frame's
// share.
void GP13_MoonRods_fn_bSlideRods(OBJ_tdst_GameObject* puzzle, int32_t* done) {
    AI_ProcedureContext context(puzzle);
    *done = 0;
    if (!moonrods::Puzzle()) return;
    static const int kArmOfRod[4] = {0, 1, 2, 3};
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        const moonrods::Arm& a = moonrods::kArms[kArmOfRod[i]];
        int32_t& state = Int(GP13_MoonRods_mi_RodFlags + 4 * i);
        float& distance = Elem<float>(GP13_MoonRods_mf_SlideDistance + 4, i);
        // Rod i waits i timer lengths: with a length of 0.5 the rods leave after 0, 0.5, 1 and 1.5
        // seconds. State 2 marks a rod that has arrived and is not moved again.
        if (state != 2 && Now() > Float(GP13_MoonRods_mf_TimerStart) + float(i) * Float(GP13_MoonRods_mf_TimerLength)) {
            // A distance of zero means the rod has not left yet, so the start burst plays as it
            // sets off.
            if (distance == 0.0f) moonrods::Burst(a.particle_start);
            float step = dt;
            if (distance + dt >= 1.9f) {
                state = 2;
                // The last step is cut to what remains, so the rod does not overshoot: at 1.88
                // with dt = 0.05 it moves 0.02.
                step = 1.9f - distance;
                distance = 1.9f;
                moonrods::Burst(a.particle_end);
            } else {
                distance += dt;
            }
            // State and distance advance even if the rod is missing, so the sequence still
            // completes.
            if (OBJ_tdst_GameObject* rod = Obj(a.rod)) {
                const MATH_tdst_Vector p = Position(rod), s = Sight(rod);
                const MATH_tdst_Vector to{p.x - step * s.x, p.y - step * s.y, p.z - step * s.z};
                AI_EvalFunc_OBJPosSet_C(rod, &to);
            }
        }
        all = all && state == 2;
    }
    *done = all ? 1 : 0;
}

void GP13_MoonRods_fn_CreateBeam(OBJ_tdst_GameObject* puzzle, int32_t* id, const MATH_tdst_Vector* a,
                                 const MATH_tdst_Vector* b, float width) {
    AI_ProcedureContext context(puzzle);
    *id = -1;
    if (!moonrods::Puzzle()) return;
    const int32_t made = AI_EvalFunc_GFXCreate3_C(puzzle, 1);
    // The id was set to -1 at the start, so every early exit reports that there is no beam.
    if (made == -1) return;
    AI_EvalFunc_GFXFlagsSet_C(puzzle, made, 0, 1);
    AI_EvalFunc_GFXFlagsSet_C(puzzle, made, 2, 1);
    AI_EvalFunc_GFXVectorParamSet_C(puzzle, made, 1200, a);
    AI_EvalFunc_GFXVectorParamSet_C(puzzle, made, 1201, b);
    AI_EvalFunc_GFXFloatParamSet_C(puzzle, made, 1000, width);
    AI_EvalFunc_GFXFloatParamSet_C(puzzle, made, 1001, 1.6f);
    AI_EvalFunc_GFXIntParamSet_C(puzzle, made, 1100, 0x4C9B8474);
    if (OBJ_tdst_GameObject* texture = moonrods::Cached(moonrods::kBeamTexture))
        AI_EvalFunc_GFXTextureFromObjectSet_C(puzzle, made, texture, 0);
    *id = made;
}

void GP13_MoonRods_fn_SetReceptorLevel(OBJ_tdst_GameObject* puzzle, int32_t value) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    // The receptor's eight items 0 to 7 share one level, so they brighten together.
    for (int32_t m = 0; m < 8; ++m) moonrods::ItemValue(GP13_MoonRods_mo_Receptor, m, 2, value);
}

// Puts up the finished light show in one go, in place of steps 42 to 50. The beams track then
// continues at step 51 with its closing delay.
void GP13_MoonRods_fn_ShowFinalBeams(OBJ_tdst_GameObject* puzzle) {
    AI_ProcedureContext context(puzzle);
    if (!moonrods::Puzzle()) return;
    Int(GP13_MoonRods_mi_BeamsShown) = 1;
    moonrods::SendTo(GP13_MoonRods_mo_Door, 2, 207);
    moonrods::Action(GP13_MoonRods_mo_BeamAnimated, 0);
    Beam(SkyTop(), PositionOf(GP13_MoonRods_mo_Receptor));
    GP13_MoonRods_fn_SetReceptorLevel(puzzle, Int(GP13_MoonRods_mi_FullCharge));
    // These ids are not kept, as no later step redraws or removes the beams.
    DrawFull(ReceptorToRelays(), false);
    DrawFull(RelaysToHandles(), false);
    HandlesLit();
    DrawFull(SocketsToBones(), false);
    moonrods::ItemValue(GP13_MoonRods_mo_Relay0, 25, 2, Int(GP13_MoonRods_mi_RelayItemEnd));
    moonrods::ItemValue(GP13_MoonRods_mo_Lamp, 1, 0, Int(GP13_MoonRods_mi_LampItemSolved));
    moonrods::Action(GP13_MoonRods_mo_Holder, 1);
    Step() = 51;
    // Step 51 counts its delay from this time. Zero rather than Now() makes it count from the
    // start of the clock, so no fresh wait begins here.
    Progress() = 0.0f;
}

int32_t GP13_MoonRods_trk_Intro() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    // A diagnostic only; the step below still runs.
    if (Phase() != GP13_MoonRods_C_Opening) AI_DiagError("GP13_MoonRods : the opening runs in another phase");
    int32_t done = 0;
    // Each run handles one step. Steps below 100 are the speaker's introduction, steps 100 to 112
    // show the mechanism, and anything from 113 on closes the opening.
    switch (Step()) {
    case 0:
        moonrods::SendTo(GP13_MoonRods_mo_OnOpening, 110, 0);
        moonrods::Action(GP13_MoonRods_mo_Speaker, 1);
        moonrods::Say(0, 2, 0.0f);
        moonrods::StartTimer(0.5f);
        Step() = 1;
        break;
    case 1:
        if (!moonrods::TimerRan()) break;
        // From here on, the hero getting his pad input back jumps the opening to its end. Step 111
        // withdraws this.
        moonrods::SetTrack(3, moonrods::kFnFinishWhenInputBack);
        Step() = 3;
        break;
    case 3:
        if (LayerEnded(GP13_MoonRods_mo_Speaker)) Step() = 6;
        break;
    case 4:
        moonrods::StartTimer(2.0f);
        Step() = 5;
        break;
    case 5:
        if (moonrods::TimerRan()) Step() = 6;
        break;
    case 6:
        moonrods::Action(GP13_MoonRods_mo_Speaker, 2);
        moonrods::Say(1, 0, 0.5f);
        moonrods::Action(GP13_MoonRods_mo_IntroAnimated, 2);
        Step() = 7;
        break;
    case 7:
        if (LayerEnded(GP13_MoonRods_mo_Speaker)) Step() = 8;
        break;
    case 8:
        moonrods::StartTimer(0.5f);
        Step() = 9;
        break;
    case 9:
        if (moonrods::TimerRan()) Step() = 100;
        break;
    case 100:
        // Rod on socket, socket on column: the column then carries both rods when it moves. The
        // pedestals are freed in the same step so that they stay where they are.
        moonrods::Attach(GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Socket1);
        moonrods::Attach(GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Socket2);
        SocketsOntoColumn();
        for (int32_t p : {GP13_MoonRods_mo_Pedestal0, GP13_MoonRods_mo_Pedestal1, GP13_MoonRods_mo_Pedestal3,
                          GP13_MoonRods_mo_Pedestal2})
            moonrods::Detach(p);
        ResetMove();
        PlayKeptStart(0, 1);
        moonrods::Action(GP13_MoonRods_mo_Speaker, 3);
        moonrods::Say(2, 0, 0.5f);
        moonrods::Say(3, 0, 5.0f);
        moonrods::Say(4, 0, 5.0f);
        Step() = 101;
        break;
    case 101:
        // Called every frame until it sets done. In all, the column goes down 10 and 5 for the
        // first rod, up 5 for the second, and finally down 15.
        GP13_MoonRods_fn_bLiftColumn(me, &done, 0, 10.0f, 1.0f);
        if (!done) break;
        ResetMove();
        PlayStop(0, 1);
        PlayKeptStart(0, 0);
        Step() = 102;
        break;
    case 102:
        GP13_MoonRods_fn_bTurnColumn(me, &done, 0, kQuarter);
        if (!done) break;
        ResetMove();
        PlayStop(0, 0);
        PlayKeptStart(0, 1);
        Step() = 103;
        break;
    case 103:
        GP13_MoonRods_fn_bLiftColumnAtNormalSpeed(me, &done, 0, 5.0f);
        if (!done) break;
        ResetMove();
        PlayStop(0, 1);
        Step() = 104;
        break;
    case 104:
    case 109:
        // Arm 1 runs through steps 104 to 106 and arm 2 through 109 to 111 with the same code.
        ArmOut(Step() == 104 ? 1 : 2);
        Step() += 1;
        break;
    case 105:
    case 110: {
        const int32_t arm = Step() == 105 ? 1 : 2;
        GP13_MoonRods_fn_bStepArm(me, &done, arm, 6);
        if (!done) break;
        // Called once after the arm has arrived, and its result is not waited for. The rod then
        // passes from the socket to its pedestal, before step 7 moves the arm again.
        GP13_MoonRods_fn_bStepArm(me, &done, arm, 4);
        Progress() = 0.0f;
        moonrods::Attach(moonrods::kArms[arm].rod, moonrods::kArms[arm].pedestal);
        Step() += 1;
        break;
    }
    case 106:
    case 111: {
        const int32_t arm = Step() == 106 ? 1 : 2;
        GP13_MoonRods_fn_bStepArm(me, &done, arm, 7);
        if (!done) break;
        // Once the second arm is back the jump to the end is withdrawn, and the last lowering
        // plays out in full.
        if (arm == 2) AI_EvalFunc_AITrackClear_C(3);
        const moonrods::Arm& a = moonrods::kArms[arm];
        moonrods::Play(GP13_MoonRods_ms_TransferEnd);
        moonrods::Attach(a.socket, GP13_MoonRods_mo_Column);
        moonrods::ItemValue(a.handle, a.action, 0, Int(GP13_MoonRods_mi_HandleOff));
        Progress() = 0.0f;
        // After arm 1 the column rises and turns back a quarter in steps 107 and 108; after arm 2
        // it is lowered in step 112. The feedback has to match the coming move.
        if (arm == 1) PlayKeptStart(1, 0);
        else PlayKeptStart(0, 1);
        Step() += 1;
        break;
    }
    case 107:
        GP13_MoonRods_fn_bLiftColumnAtNormalSpeed(me, &done, 1, 5.0f);
        if (!done) break;
        ResetMove();
        PlayStop(1, 0);
        PlayKeptStart(0, 0);
        Step() = 108;
        break;
    case 108:
        GP13_MoonRods_fn_bTurnColumn(me, &done, 1, kQuarter);
        if (!done) break;
        ResetMove();
        PlayStop(0, 0);
        Step() = 109;
        break;
    case 112:
        GP13_MoonRods_fn_bLiftColumnAtNormalSpeed(me, &done, 0, 15.0f);
        if (!done) break;
        ResetMove();
        PlayStop(0, 1);
        Step() = 113;
        break;
    default:
        // Step numbers below 113 without a case of their own do nothing.
        if (Step() >= 113) EndOfOpening();
        break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_FinishWhenInputBack() {
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = moonrods::Cached(moonrods::kHero);
    AI_Instance* vars = hero ? LevelObj_pst_VarsOf(hero, Tarvo_mb_PadInputEnabled + 4) : nullptr;
    // Keeps polling while the input is off or the hero's variables cannot be reached.
    if (!vars || aivars::Int(vars, Tarvo_mb_PadInputEnabled) == 0) return AI_C_CodeCompiledEnd;
    if (Phase() == GP13_MoonRods_C_Opening) FinishOpening();
    else if (Phase() == GP13_MoonRods_C_Lighting) GP13_MoonRods_fn_ShowFinalBeams(AI_gpst_CurrentGameObject);
    // The watcher removes itself after one use, also in phases where there is nothing to finish.
    AI_EvalFunc_AITrackClear_C(3);
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_SlideRods() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    // Unlike the opening and the beams, this track leaves without touching anything when the phase
    // is wrong.
    if (Phase() != GP13_MoonRods_C_Sliding) {
        for (int i = 0; i < 3; ++i) AI_DiagError("GP13_MoonRods : the slide runs in another phase");
        return AI_C_CodeCompiledEnd;
    }
    int32_t done = 0;
    switch (Step()) {
    case 30:
        // Progress() holds a start time here, not a distance. It is zeroed once the delay is over.
        if (Now() > Progress() + Float(GP13_MoonRods_mf_SlideDelay)) {
            Progress() = 0.0f;
            Step() = 31;
        }
        break;
    case 31:
        // All eight links are cut before the new ones are made. The direction of the tie then
        // changes: each socket hangs on its rod, so bSlideRods moves the pair by moving the rod
        // alone.
        for (int32_t o : {GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Socket1, GP13_MoonRods_mo_Socket3,
                          GP13_MoonRods_mo_Socket2, GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Rod3,
                          GP13_MoonRods_mo_Rod2})
            moonrods::Detach(o);
        moonrods::Attach(GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Rod0);
        moonrods::Attach(GP13_MoonRods_mo_Socket1, GP13_MoonRods_mo_Rod1);
        moonrods::Attach(GP13_MoonRods_mo_Socket3, GP13_MoonRods_mo_Rod3);
        moonrods::Attach(GP13_MoonRods_mo_Socket2, GP13_MoonRods_mo_Rod2);
        Step() = 32;
        Progress() = 0.0f;
        // The interval between two rods, which bSlideRods multiplies by the rod's index.
        moonrods::StartTimer(Float(GP13_MoonRods_mf_SlideInterval));
        break;
    case 32:
        GP13_MoonRods_fn_bSlideRods(me, &done);
        if (!done) break;
        moonrods::ItemValue(GP13_MoonRods_mo_Lamp, 1, 0, Int(GP13_MoonRods_mi_LampItemSolved));
        Progress() = 0.0f;
        Step() = 33;
        break;
    case 33:
        moonrods::SendTo(GP13_MoonRods_mo_Door, 2, 206);
        Step() = 34;
        Progress() = 0.0f;
        break;
    // Step 34 has no case of its own and lands here a frame after the door message. The rods go
    // onto the holder's bones, and Lighting at step 40 is where the beams track begins.
    default:
        moonrods::RaiseRewindLock();
        moonrods::Say(12, 0, 1.0f);
        moonrods::Attach(GP13_MoonRods_mo_Rod0, GP13_MoonRods_mo_Bone10);
        moonrods::Attach(GP13_MoonRods_mo_Rod1, GP13_MoonRods_mo_Bone11);
        moonrods::Attach(GP13_MoonRods_mo_Rod3, GP13_MoonRods_mo_Bone13);
        moonrods::Attach(GP13_MoonRods_mo_Rod2, GP13_MoonRods_mo_Bone12);
        Phase() = GP13_MoonRods_C_Lighting;
        Step() = 40;
        AI_EvalFunc_AITrackCurClear_C();
        break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_Beams() {
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    if (Phase() != GP13_MoonRods_C_Lighting)
        for (int i = 0; i < 3; ++i) AI_DiagError("GP13_MoonRods : the beams run in another phase");
    switch (Step()) {
    case 40:
        moonrods::StartTimer(0.5f);
        Step() = 41;
        break;
    case 41:
        if (!moonrods::TimerRan()) break;
        // From now on returning pad input replaces the rest of the show with ShowFinalBeams.
        moonrods::SetTrack(3, moonrods::kFnFinishWhenInputBack);
        Step() = 42;
        break;
    case 42:
        Int(GP13_MoonRods_mi_BeamsShown) = 1;
        R() = 20.0f;
        // The world height of the beam's upper end; R() = 20 puts the lower end at the same point,
        // so the beam starts with no length.
        Target() = PositionOf(GP13_MoonRods_mo_Receptor).z + 20.0f;
        Float(GP13_MoonRods_mf_TimerStart) = Now();
        Step() = 43;
        break;
    case 43:
        // Sent again on every run while the 2.5 seconds last.
        moonrods::SendTo(GP13_MoonRods_mo_Door, 2, 207);
        if (AI_EvalFunc_TIMEElapsed_C(Float(GP13_MoonRods_mf_TimerStart), 2.5f)) {
            moonrods::Action(GP13_MoonRods_mo_BeamAnimated, 1);
            Step() = 44;
        }
        break;
    case 44: SkyBeam(); break;
    case 45: Charge(); break;
    case 46: ReceptorBeams(); break;
    case 47:
        if (GrowGroup(RelaysToHandles())) {
            // Zero tells step 49 that its group has not been drawn, so it destroys nothing on its
            // first frame.
            R() = 0.0f;
            Target() = DistanceBetween(GP13_MoonRods_mo_Socket0, GP13_MoonRods_mo_Bone10);
            Step() = 48;
        }
        break;
    case 48:
        HandlesLit();
        Step() = 49;
        break;
    case 49:
        if (GrowGroup(SocketsToBones())) Step() = 50;
        break;
    case 50:
        if (OBJ_tdst_GameObject* speaker = Obj(GP13_MoonRods_mo_Speaker))
            AI_EvalFunc_OBJStatusFlag200000Set_C(speaker, 1);
        moonrods::Action(GP13_MoonRods_mo_Holder, 1);
        moonrods::Play(GP13_MoonRods_ms_BeamsEnd);
        Step() = 51;
        // The closing delay runs from this moment.
        Progress() = Now();
        break;
    default:
        if (!(Now() > Progress() + Float(GP13_MoonRods_mf_FinalDelay))) break;
        moonrods::RaiseRewindLock();
        moonrods::SendTo(GP13_MoonRods_mo_FinalA, 110, 0);
        // Clears the watcher before the phase becomes Done, as there is nothing left to jump over.
        AI_EvalFunc_AITrackClear_C(3);
        moonrods::SendTo(GP13_MoonRods_mo_FinalB, 110, 0);
        Phase() = GP13_MoonRods_C_Done;
        AI_EvalFunc_AITrackCurClear_C();
        break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_SpeakerActions() {
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    // One timer gates all steps: a step that starts it thereby delays its successor, while a step
    // that does not is followed on the next run.
    if (!moonrods::TimerRan()) return AI_C_CodeCompiledEnd;
    int32_t& step = Int(GP13_MoonRods_mi_SpeakerStep);
    auto act = [](int32_t a) { moonrods::Action(GP13_MoonRods_mo_Speaker, a); };
    // The steps form separate runs: 0 to 2, each of 3, 4 and 5 alone, 6 to 7, and 8 to 10. Each
    // run ends by clearing the track and leaves the step where it was, so starting another needs
    // both a new step and the track set again.
    switch (step) {
    case 0:
        act(4);
        step = 1;
        break;
    case 1:
        if (LayerEnded(GP13_MoonRods_mo_Speaker)) {
            moonrods::StartTimer(0.7f);
            step = 2;
        }
        break;
    case 2:
        act(5);
        AI_EvalFunc_AITrackCurClear_C();
        break;
    case 3:
    case 4:
    case 5:
        // Steps 3, 4 and 5 play actions 6, 7 and 8.
        act(step + 3);
        AI_EvalFunc_AITrackCurClear_C();
        break;
    case 6:
        act(9);
        moonrods::StartTimer(10.0f);
        step = 7;
        break;
    case 7:
        act(10);
        AI_EvalFunc_AITrackCurClear_C();
        break;
    case 8:
        act(11);
        moonrods::StartTimer(3.0f);
        step = 9;
        break;
    case 9:
        act(12);
        moonrods::StartTimer(10.0f);
        step = 10;
        break;
    case 10:
        act(13);
        AI_EvalFunc_AITrackCurClear_C();
        break;
    default: AI_EvalFunc_AITrackCurClear_C(); break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t GP13_MoonRods_trk_Hints() {
    if (!moonrods::Puzzle()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = Obj(GP13_MoonRods_mo_Hero);
    AI_Instance* vars = hero ? LevelObj_pst_VarsOf(hero, Tarvo_mi_BehaviourState + 4) : nullptr;
    if (!vars) return AI_C_CodeCompiledEnd;
    int32_t& said = Int(GP13_MoonRods_mi_HintsSaid);
    int32_t& situation = Int(GP13_MoonRods_mi_HintSituation);
    auto hint = [&]() {
        if (said == 0) {
            moonrods::Say(30, 1, 0.0f);
            situation = 1;
            said += 1;
        } else if (said == 1 && situation == 0) {
            moonrods::Say(31, 1, 0.0f);
            said = 2;
        }
    };
    // Behaviour state 7 or current action 20 counts as an occasion. Going straight from one to the
    // other does not reset situation, so it remains the same occasion.
    if (aivars::Int(vars, Tarvo_mi_BehaviourState) == 7) {
        hint();
    } else if (aivars::Int(vars, Tarvo_mi_CurrentAction) != 20) {
        situation = 0;
    } else {
        hint();
    }
    return AI_C_CodeCompiledEnd;
}
