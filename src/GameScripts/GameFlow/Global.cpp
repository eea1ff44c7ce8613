/*
 * Runs the global script object: it samples the pads, steers restarts and the end sequence, counts
 * running cinematics, delays fact commits and emits surface particles. The init track fills the
 * particle tables and hands over to the main track, which does the per-frame work in a fixed
 * order. A restart request stores its target in the game state, stops the world and starts the
 * restart track, which waits, asks for a reload or map change and returns to the main track. State
 * lives in the object's variable block and the game-state words. Code that uses the reference
 * cache must refresh it first.
 */
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

namespace {

// The same value as GameState_C_ObjectKey in the layout header, so the two have to change
// together.
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kMenuKey = 0x0e0001f6u;
constexpr uint32_t kInterfaceKey = 0x0e00027fu;
constexpr uint32_t kCameraKey = 0xcc000403u;
// The object whose world the player is put into on a map change.
constexpr uint32_t kPlayerWorldKey = 0xbb0000ddu;
// The loaded world the companion moves into on a map change.
constexpr uint32_t kCompanionWorldKey = 0x33000677u;
// The second generator of a weapon hit of index 4.
constexpr uint32_t kWeaponHit4SecondKey = 0x2e005836u;

// The screen fades: black (13) and white (14), graphic effect type 25.
constexpr int32_t kFadeType = 25;
// These numbers are given at creation and later used again as effect ids, when the black fade is
// recoloured and the white one destroyed. Changing how a fade is created therefore affects those
// later calls too.
constexpr int32_t kBlackFade = 13;
constexpr int32_t kWhiteFade = 14;
// Parameter ids follow the effect type: type 25 takes its floats from 25000 and its integers from
// 25100. The picture effects below do the same, with 11000 and 11100 for type 11, and 14000 and
// 14100 for type 14.
constexpr int32_t kFadeColour = 25100;
constexpr int32_t kFadeIn = 25000;
constexpr int32_t kFadeHold = 25001;
constexpr int32_t kFadeOut = 25002;
// Alpha sits in the top byte. The literals are unsigned and too large for int32_t, hence the
// casts, and the parameter call takes a signed integer.
constexpr int32_t kOpaqueBlack = static_cast<int32_t>(0xff000000u);
constexpr int32_t kOpaqueWhite = static_cast<int32_t>(0xffffffffu);

// The end sequence's post effect and its parameters.
constexpr int32_t kEndPostEffect = 21;
constexpr int32_t kPostLevel = 0;
constexpr int32_t kPostBlend = 5;
constexpr int32_t kPostCount = 7;

// Equal to the fade-in length below, so the restart track sleeps for as long as the black needs to
// cover the screen. Shortening only the wait would let the world change before the fade is full.
constexpr float kRestartWait = 0.5f;
constexpr float kBlackFadeLength = 0.5f;
constexpr float kInputBlockLength = 0.4f;
// A stick counts as moved past this distance from the settled value, and
// settles this long after it began to move.
constexpr float kSettleDistance = 0.001f;
constexpr float kSettleTime = 0.05f;
// The player's variable the debug chord on button 3 writes.
constexpr int32_t kPlayerDebugWord = Tarvo_mf_TimeStrikeStart;

// Handed to the script sort priority call by the init track.
constexpr int32_t kScriptOrder = 1;
constexpr uint32_t kAllObjects = 0xffffffffu;
constexpr const char* kEndMovie = "e3_end.int";

// The position of a row is its index in the cache, so the rows must stay in the order of the enum
// that follows. A row added here needs its enumerator at the same place.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kMenuKey},
    {AI_REF_GameObject, kInterfaceKey},
    {AI_REF_GameObject, kCameraKey},
    {AI_REF_GameObject, kPlayerWorldKey},
    {AI_REF_GameObject, kWeaponHit4SecondKey},
    {AI_REF_Function, Global_C_Key_trk_Main},
    {AI_REF_Function, Global_C_Key_trk_Restart},
    // The fourteen particle generators of the tables.
    {AI_REF_GameObject, 0x2e004f22u},
    {AI_REF_GameObject, 0x2e004f59u},
    {AI_REF_GameObject, 0x2e00587au},
    {AI_REF_GameObject, 0x2e005865u},
    {AI_REF_GameObject, 0x2e0104fbu},
    {AI_REF_GameObject, 0x2e010502u},
    {AI_REF_GameObject, 0x2e00584cu},
    {AI_REF_GameObject, 0x2e005831u},
    {AI_REF_GameObject, 0x2e00586fu},
    {AI_REF_GameObject, 0x2e004f2du},
    {AI_REF_GameObject, 0x2e010ecfu},
    {AI_REF_GameObject, 0x2e010ecdu},
    {AI_REF_GameObject, 0x2e010ecau},
    {AI_REF_GameObject, 0x2e004f38u},
};
// kRefCount must stay last, because it sizes the cache. The kP names are particle generators and
// carry the low digits of their keys.
enum {
    kRefGameState,
    kRefDirector,
    kRefPlayer,
    kRefMenu,
    kRefInterface,
    kRefCamera,
    kRefPlayerWorld,
    kRefWeaponHit4Second,
    kRefMain,
    kRefRestart,
    kP4f22,
    kP4f59,
    kP587a,
    kP5865,
    kP104fb,
    kP10502,
    kP584c,
    kP5831,
    kP586f,
    kP4f2d,
    kP10ecf,
    kP10ecd,
    kP10eca,
    kP4f38,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;
// The resolved values are shared by all procedures of this file and are read by enum index.
Cache g_refs{kRefs, {}};
uint32_t g_stamp = ~0u;

// Negative because 0 is a valid cache index, that of the game state.
constexpr int kNone = -1;
// Table contents by index 1..n (the references above; kNone for none).
constexpr int kFootstep[Global_C_SlotCount][Global_C_GroundIndexCount] = {
    {kP4f22, kP4f59, kP587a, kP5865, kNone},
    {kNone, kP4f22, kNone, kNone, kNone},
};
// Indices 1 and 2 share one generator, while 4 and 5 have none and so give no effect for this
// type.
constexpr int kType2[Global_C_GroundIndexCount] = {kP104fb, kP104fb, kP10502, kNone, kNone};
// The entry for index 4 is only the first of two effects. Its partner is kept outside the table
// and is emitted separately.
constexpr int kWeaponHit[Global_C_WeaponHitCount] = {kP4f22, kP4f59, kP584c, kP5831, kP586f, kP587a};
// Rows are slots and columns are index minus one. The second slot is filled for index 5 alone,
// which therefore starts two generators, while indices 1 to 4 start one.
constexpr int kType3[Global_C_SlotCount][Global_C_GroundIndexCount] = {
    {kP4f2d, kP10ecf, kP10ecd, kP10eca, kP4f2d},
    {kNone, kNone, kNone, kNone, kP4f38},
};

// Has to run before g_refs is read. The helpers below don't call it themselves and rely on the
// track or procedure that uses them.
void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }

// Passes the raw key along with the resolved value. Callers test the result and leave the track
// unchanged when there is no function.
AI_Function* FunctionRef(int ref) { return CAM_pst_FunctionRef(g_refs.aul_Values[ref], kRefs[ref].ul_Key); }

// Gives null unless the instance has a block of at least Global_C_BufferSize. That one test covers
// the variable offsets used afterwards, so the accessors below do no checking of their own.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, Global_C_BufferSize) ? self : nullptr;
}

using aivars::Float;
using aivars::Int;
// Element i of a one-dimension array variable, element (i, j) of a
// two-dimension one, by the variable's offset.
template <typename T>
T& Elem(AI_Instance* self, int32_t offset, int32_t i) {
    return aivars::At<T>(self, offset, i);
}
// The caller passes the size of the first dimension and then that dimension's index first. Button
// times use button then pad, particle tables use slot then surface index. Swapping the two would
// reach another element without any error.
template <typename T>
T& Elem2(AI_Instance* self, int32_t offset, int32_t dim0, int32_t i, int32_t j) {
    // The two-dimension accessor wants the start 8 bytes past the variable's offset, while At
    // takes the offset as it is.
    return aivars::Elem2<T>(self, offset + 8, dim0, i, j);
}

// A word of the game state; null when the block lacks it.
int32_t* GameState(int32_t offset) { return CAM_pi_GameStateWord(g_refs.aul_Values[kRefGameState], offset); }
// The fallback stands in for a missing block. Checkpoint reads pass -1, so that a missing word
// looks like having no checkpoint.
int32_t GameStateGet(int32_t offset, int32_t otherwise = 0) {
    const int32_t* w = GameState(offset);
    return w ? *w : otherwise;
}
// A write is dropped without notice when the word can't be reached.
void GameStateSet(int32_t offset, int32_t value) {
    if (int32_t* w = GameState(offset)) *w = value;
}

// Looked up at each call, so no pointer to the player is kept from one frame to the next.
OBJ_tdst_GameObject* Player() { return AI_pst_LiveObject(g_refs.aul_Values[kRefPlayer]); }

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The fade-out length is 0, so the black leaves only by being removed or when the hold runs out.
// Callers pass holds of 100000 and more, which in practice means until something removes it.
void CreateBlackFade(OBJ_tdst_GameObject* me, float hold) {
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, kFadeType, kBlackFade);
    AI_EvalFunc_GFXIntParamSet_C(me, id, kFadeColour, kOpaqueBlack);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeIn, kBlackFadeLength);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeOut, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeHold, hold);
}

void PostEffect(OBJ_tdst_GameObject* me, int32_t parameter, float value) {
    AI_EvalFunc_GFXPostEffectSet_C(me, kEndPostEffect, 1, parameter, value);
}

// The end sequence's black fade: the fade and its start time.
void StartEndBlackFade(OBJ_tdst_GameObject* me, AI_Instance* self) {
    // The start time also serves as the running flag: RunEndSequence takes a negative value as no
    // fade under way.
    Float(self, Global_mf_BlackFadeStart) = AI_EvalFunc_TIMEGet_C();
    CreateBlackFade(me, 100000.0f);
}

// Step 7 of the main track: the post-effect ramp and the black fade.
void RunEndSequence(OBJ_tdst_GameObject* me, AI_Instance* self) {
    // Two timers run here, each idle while negative. The ramp clock drives the post effect and
    // calls Global_fn_FinishEndSequence when it is through, and the black-fade clock then finishes
    // modes 2 and 3. Input is wiped on every call, so the player can't act during the sequence.
    Global_fn_ResetInputState(me);
    const float now = AI_EvalFunc_TIMEGet_C();
    float& start = Float(self, Global_mf_RampStart);
    if (start >= 0.0f) {
        int32_t& countdown = Int(self, Global_mi_PostEffectCountdown);
        const float e = now - start;
        // A countdown above 1 comes before the timed ramp. From 3 it sends 2 in one frame and 1 in
        // the next, then clears the effect and restarts the clock, so the ramp is measured from
        // that moment.
        if (countdown > 1) {
            --countdown;
            PostEffect(me, kPostCount, static_cast<float>(countdown));
            if (countdown == 1) {
                PostEffect(me, kPostBlend, 0.0f);
                PostEffect(me, kPostLevel, 0.0f);
                start = now;
                AI_EvalFunc_GFXDestroy_C(me, kWhiteFade);
                Int(self, Global_mi_WhiteFadeId) = -1;
            }
        } else if (e < 1.0f) {
            // The first unit of time raises the blend linearly from 0 to 255, for example to 127.5
            // at e = 0.5.
            PostEffect(me, kPostBlend, e * 255.0f);
        } else if (e < 2.0f) {
            // The stored id keeps the white fade from being created again in each frame of this
            // stage. If creation gives -1, the next frame tries again.
            if (Int(self, Global_mi_WhiteFadeId) == -1) {
                const int32_t id = AI_EvalFunc_GFXCreate_C(me, kFadeType, kWhiteFade);
                Int(self, Global_mi_WhiteFadeId) = id;
                // Parameters are set only on an effect that was really created.
                if (id >= 0) {
                    AI_EvalFunc_GFXIntParamSet_C(me, id, kFadeColour, kOpaqueWhite);
                    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeIn, 1.0f);
                    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeOut, 0.0f);
                    AI_EvalFunc_GFXFloatParamSet_C(me, id, kFadeHold, 100000.0f);
                }
            }
            // The second unit of time drives the count from 2 to 255: e = 1.4 gives 0.4 * 255 =
            // 102. At e = 1.0 the result 0 is raised to 2, the same lowest value the clamp allows
            // throughout.
            int32_t v = static_cast<int32_t>(std::lround((e - 1.0f) * 255.0f));
            if (v > 255) v = 255;
            if (v <= 1) v = 2;
            PostEffect(me, kPostCount, static_cast<float>(v));
        } else if (e >= 2.4f) {
            // Between e = 2.0 and 2.4 no branch applies, so the last values stand for that time
            // before these closing ones are set.
            PostEffect(me, kPostBlend, 128.0f);
            PostEffect(me, kPostCount, 4.0f);
            PostEffect(me, kPostLevel, 1.0f);
            // Stopped before the finish call so that the ramp can't finish twice. In mode 2 the
            // negative value is also what lets the black fade start a few lines further down, in
            // this same call.
            start = -1.0f;
            Global_fn_FinishEndSequence(me);
        }
    }
    float& black = Float(self, Global_mf_BlackFadeStart);
    int32_t& mode = Int(self, Global_mi_EndMode);
    if (black < 0.0f) {
        // Mode 2 starts its fade here. Mode 3 starts it from Global_fn_FinishEndSequence, and mode
        // 1 restarts there without this timer.
        if (mode == 2 && start < 0.0f) StartEndBlackFade(me, self);
    } else if (now - black >= kBlackFadeLength) {
        AI_EvalFunc_GFXIntParamSet_C(me, kBlackFade, kFadeColour, kOpaqueBlack);
        black = -1.0f;
        if (mode == 3) Int(self, Global_mi_EndFadeDone) = 1;
        // The restart is asked for only once the black has had its full 0.5 to come in, so the
        // change of map isn't seen.
        if (mode == 2) Global_fn_RestartAtMap(me, Int(self, Global_mk_EndMap));
        // The mode is read by both tests above and must be replaced after them. -1 starts nothing
        // more, but it is not 0, so the main track goes on calling this step and the input stays
        // cleared.
        mode = -1;
    }
}

// After a reset no press already under way reaches the scripts: the buttons
// are cleared again while any button of pad 0 is active.
void RunPendingButtonClear(AI_Instance* self) {
    // Set by Global_fn_ResetInputState and dropped only here.
    int32_t& pending = Int(self, Global_mi_ButtonClearPending);
    if (!pending) return;
    for (int32_t b = 0; b < Global_C_ButtonCount; ++b) {
        if (AI_EvalFunc_INOButtonJustPressed_C(0, b) || AI_EvalFunc_INOButtonJustReleased_C(0, b) ||
            AI_EvalFunc_INOButtonDown_C(0, b)) {
            AI_EvalFunc_INOButtonsClear_C(-1);
            return;
        }
    }
    // Reached only after a full pass finds no active button. A button held for ten frames keeps
    // the flag set, and the clearing going, for those ten frames.
    pending = 0;
}

void TrackPad(AI_Instance* self, int32_t pad) {
    // Works in three parts: the raw move stick, a settled copy that follows it with a delay, and
    // the button times and camera stick. Each previous value is saved before its successor is
    // read, because the references point straight into the variable block.
    const float now = AI_EvalFunc_TIMEGet_C();
    MATH_tdst_Vector& stick = Elem<MATH_tdst_Vector>(self, Global_mv_MoveStick, pad);
    float& magnitude = Elem<float>(self, Global_maf_StickMagnitude, pad);
    Elem<MATH_tdst_Vector>(self, Global_mav_PrevMoveStick, pad) = stick;
    Elem<float>(self, Global_maf_PrevStickMagnitude, pad) = magnitude;
    MATH_tdst_Vector read{};
    AI_EvalFunc_INOStickGet_C(pad, &read);
    // Both sticks are stored with their sign turned, so readers of these variables must not negate
    // them again.
    stick = {-read.x, -read.y, -read.z};
    magnitude = Length(stick);
    // Limits the stick to the unit circle and keeps its direction. A stick of (0.9, -1.2, 0) has
    // length 1.5 and becomes (0.6, -0.8, 0) with magnitude 1. The camera stick further down gets
    // no such limit.
    if (magnitude > 1.0f) {
        stick = {stick.x / magnitude, stick.y / magnitude, stick.z / magnitude};
        magnitude = 1.0f;
    }

    // Moving flags exist for two pads only, and any pad other than 0 uses the second one.
    int32_t& moving = Int(self, pad == 0 ? Global_mi_StickMoving0 : Global_mi_StickMoving1);
    MATH_tdst_Vector& settled = Elem<MATH_tdst_Vector>(self, Global_mav_SettledStick, pad);
    float& settled_magnitude = Elem<float>(self, Global_maf_SettledMagnitude, pad);
    float& began = Elem<float>(self, Global_maf_MoveStartTime, pad);
    // A shift beyond 0.001 only starts the clock. If it starts at 10.00, the first frame at or
    // after 10.05 adopts whatever the stick shows then, so the positions passed on the way never
    // become settled values.
    if (!moving) {
        const MATH_tdst_Vector d{stick.x - settled.x, stick.y - settled.y, stick.z - settled.z};
        if (Length(d) > kSettleDistance) {
            moving = 1;
            began = now;
        }
    } else if (now - began >= kSettleTime) {
        moving = 0;
        // The old settled pair has to be kept before the new one overwrites it.
        Elem<MATH_tdst_Vector>(self, Global_mav_PrevSettledStick, pad) = settled;
        Elem<float>(self, Global_maf_PrevSettledMagnitude, pad) = settled_magnitude;
        settled = stick;
        settled_magnitude = magnitude;
    }

    // Only the frame of the press or release is stamped, so a held button keeps the time at which
    // it went down.
    for (int32_t b = 0; b < Global_C_ButtonCount; ++b) {
        if (AI_EvalFunc_INOButtonJustPressed_C(pad, b)) {
            Elem2<float>(self, Global_maf_ButtonPressTimes, Global_C_ButtonCount, b, pad) = now;
        }
        if (AI_EvalFunc_INOButtonJustReleased_C(pad, b)) {
            Elem2<float>(self, Global_maf_ButtonReleaseTimes, Global_C_ButtonCount, b, pad) = now;
        }
    }

    MATH_tdst_Vector& cam = Elem<MATH_tdst_Vector>(self, Global_mv_CamStick, pad);
    float& cam_magnitude = Elem<float>(self, Global_maf_CamMagnitude, pad);
    Elem<MATH_tdst_Vector>(self, Global_mav_PrevCamStick, pad) = cam;
    Elem<float>(self, Global_maf_PrevCamMagnitude, pad) = cam_magnitude;
    AI_EvalFunc_INOCameraStickGet_C(pad, &read);
    cam = {-read.x, -read.y, -read.z};
    cam_magnitude = Length(cam);
}

void RunDebugChords(AI_Instance* self, int32_t pad) {
    if (!GameStateGet(GameState_mb_DebugKeys)) return;
    // Buttons 11 and 7 must both be held. The third button acts on its press alone, so holding the
    // chord flips a bit once and the next press flips it back.
    if (!AI_EvalFunc_INOButtonDown_C(pad, 11) || !AI_EvalFunc_INOButtonDown_C(pad, 7)) return;
    int32_t& bits = Int(self, Global_mi_DebugBits);
    if (AI_EvalFunc_INOButtonJustPressed_C(pad, 0)) bits ^= 0x08;
    if (AI_EvalFunc_INOButtonJustPressed_C(pad, 2)) bits ^= 0x20;
    if (AI_EvalFunc_INOButtonJustPressed_C(pad, 3)) {
        // Stays 0 without a live director, and the chord on button 3 then does nothing.
        int32_t blocked = 0;
        if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_refs.aul_Values[kRefDirector])) {
            ActorDirector_fn_bIsActionBlocked(director, &blocked);
        }
        if (blocked == 1) {
            // Flipped before the time is chosen, so the test below sees the new state of the bit.
            bits ^= 0x10;
            const float now = AI_EvalFunc_TIMEGet_C();
            const double value = (bits & 0x10) ? double(now) + 500000000.0 : double(now) - 10.0;
            AI_Instance* player = AI_pst_GetInstance(Player());
            // Asks for a block that reaches past the end of the word, its offset plus four bytes,
            // before writing to it.
            if (AI_b_InstanceHasBlock(player, kPlayerDebugWord + 4)) {
                Int(player, kPlayerDebugWord) =
                    static_cast<int32_t>(std::llround(value));
            }
        }
    }
}

// One emission entry on a generator (an object reference of the tables).
void Emit(uint32_t generator, const MATH_tdst_Vector* p, const MATH_tdst_Vector& x, const MATH_tdst_Vector& y,
          const MATH_tdst_Vector& z) {
    // A slot without a live generator emits nothing, so callers can run through the tables without
    // testing the entries.
    if (OBJ_tdst_GameObject* o = AI_pst_LiveObject(generator)) AI_EvalFunc_OBJVisualEntryAdd_C(o, p, &x, &y, &z, nullptr);
}

}  // namespace

// ------------------------------------------------------------------ tracks

int32_t Global_trk_Init() {
    // Needs the references refreshed before the tables are filled, and switches to the main track
    // last, once input state and tables are ready. Without a block the tables are skipped, but the
    // switch is still made.
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_EvalFunc_AISortPrioritySet_C(me, kScriptOrder);
    Global_fn_ResetInputState(me);
    if (AI_Instance* self = Self(me)) {
        // A generator the world lacks leaves its slot empty.
        auto value = [](int ref) {
            // kNone is tested first, since -1 must not be used as an index into the cache.
            return ref == kNone || !CAM_pst_ObjectRef(g_refs.aul_Values[ref]) ? 0u : g_refs.aul_Values[ref];
        };
        for (int32_t s = 0; s < Global_C_SlotCount; ++s) {
            for (int32_t i = 0; i < Global_C_GroundIndexCount; ++i) {
                // Stored by slot and by index minus one, the same order in which
                // Global_fn_GenerateFootStepParticles reads them.
                Elem2<uint32_t>(self, Global_mao_FootstepParticles, Global_C_SlotCount, s, i) = value(kFootstep[s][i]);
                Elem2<uint32_t>(self, Global_mao_Type3Particles, Global_C_SlotCount, s, i) = value(kType3[s][i]);
            }
        }
        for (int32_t i = 0; i < Global_C_GroundIndexCount; ++i) {
            Elem<uint32_t>(self, Global_mao_Type2Particles, i) = value(kType2[i]);
        }
        for (int32_t i = 0; i < Global_C_WeaponHitCount; ++i) {
            Elem<uint32_t>(self, Global_mao_WeaponHitParticles, i) = value(kWeaponHit[i]);
        }
    }
    // Counterpart of the 0 that Global_fn_RequestRestart sets.
    AI_EvalFunc_INOFrameStepFlagSet_C(1);
    if (AI_Function* main = FunctionRef(kRefMain)) AI_EvalFunc_AITrackCurChange_C(main);
    return AI_C_CodeCompiledEnd;
}

int32_t Global_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;

    // These counters come before the reload check, so they also advance in a frame that ends early
    // with a reload request.
    Global_fn_UpdateHoldEdge(me);
    Global_fn_UpdatePadLock(me);
    Global_fn_UpdateCommitDelay(me);
    Global_fn_UpdateDiscardDelay(me);

    Int(self, Global_mi_FrameFlag) = 0;
    // Comes before the pads are read, so that presses left over from a reset are cleared before
    // TrackPad could stamp their times.
    RunPendingButtonClear(self);

    AI_Message m{};
    // Empties the queue. If several map messages are waiting, the one taken last decides. Both map
    // words get the same value, which leaves no map change pending.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 2 && m.i_Id == 206) {
            GameStateSet(GameState_mk_CurrentMap, m.i_Param);
            GameStateSet(GameState_mk_MapToLoad, m.i_Param);
        }
    }

    // The request is cleared before the reload is asked for, so one request gives one reload. The
    // frame ends here, without pads or end sequence.
    if (int32_t* reload = GameState(GameState_mi_ReloadRequest); reload && *reload) {
        *reload = 0;
        return AI_EvalFunc_WORRequestReload_C();
    }

    for (int32_t pad = 0; pad < Global_C_PadCount; ++pad) {
        TrackPad(self, pad);
        RunDebugChords(self, pad);
    }

    // Runs after the pads were read, so its input reset also wipes what was recorded in this
    // frame. The input block below depends on the same order.
    if (Int(self, Global_mi_EndMode) != 0) RunEndSequence(me, self);

    // Holds the time the block began, with 0 for no block. Started at 12.0, it resets input in
    // every frame until 12.4, and the frame that ends it is still cleared.
    float& block = Float(self, Global_mf_InputBlockStart);
    if (block != 0.0f) {
        Global_fn_ResetInputState(me);
        if (AI_EvalFunc_TIMEGet_C() - block >= kInputBlockLength) block = 0.0f;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Global_trk_Restart() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The node holder carries a mark from one pass to the next. The first pass sets it to 1 and
    // suspends for the wait. The pass that finds 1 sets the wait to -1 and ends, and a pass that
    // then finds another mark goes on to the checkpoint.
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (mark && *mark == 1) {
        Float(self, Global_mf_RestartWait) = -1.0f;
        return AI_C_CodeCompiledEnd;
    }
    Global_fn_ResetInputState(me);
    // Only the sign counts here. Global_fn_RequestRestart stores the current time, which means
    // that the wait is still to be done.
    if (Float(self, Global_mf_RestartWait) >= 0.0f) {
        if (mark) *mark = 1;
        AI_EvalFunc_AITrackDelaySet_C(kRestartWait);
        return AI_C_CodeSuspend;
    }
    AI_EvalFunc_GFXIntParamSet_C(me, kBlackFade, kFadeColour, kOpaqueBlack);
    // Leaves either a reload request or a pending map change in the game state. The switch to the
    // main track afterwards is needed because that track carries out the reload.
    Global_fn_GoToLatestCheckpoint(me);
    if (AI_Function* main = FunctionRef(kRefMain)) AI_EvalFunc_AITrackCurChange_C(main);
    return AI_C_CodeCompiledEnd;
}

int32_t Global_trk_ShowPictureFullScreen() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The earlier picture goes first, so repeated calls don't stack effects.
    AI_EvalFunc_GFXDestroy_C(me, Int(self, Global_mi_PictureEffectId));
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, 11, 0);
    Int(self, Global_mi_PictureEffectId) = id;
    AI_EvalFunc_GFXFlagsSet_C(me, id, 0, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 3, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 2, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 4, 0);
    AI_EvalFunc_GFXTextureFromObjectSet_C(me, id, me, 0);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 11100, kOpaqueBlack);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 11101, 0);
    const float values[] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    // Values go to consecutive parameters, so i = 2 sets 11002 to 1.0. The array and the loop
    // bound must grow together.
    for (int32_t i = 0; i < 6; ++i) AI_EvalFunc_GFXFloatParamSet_C(me, id, 11000 + i, values[i]);
    return AI_C_CodeCompiledEnd;
}

int32_t Global_trk_ShowPictureBand() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, 14, 1);
    Int(self, Global_mi_BandEffectId) = id;
    AI_EvalFunc_GFXFlagsSet_C(me, id, 0, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 3, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 2, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, id, 4, 0);
    AI_EvalFunc_GFXTextureFromObjectSet_C(me, id, me, 0);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 14100, 258);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 14101, kOpaqueBlack);
    const float values[] = {0.0f, 0.15f, 1.0f, 0.85f, 0.0f, 0.5f, 0.5f};
    // The seven values fill 14000 to 14006, for example 14001 with 0.15 and 14003 with 0.85.
    for (int32_t i = 0; i < 7; ++i) AI_EvalFunc_GFXFloatParamSet_C(me, id, 14000 + i, values[i]);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ game flow

void Global_fn_RequestRestart(OBJ_tdst_GameObject* global, int32_t map, int32_t start) {
    // Only prepares the restart. The target is kept in the game state, because the restart track
    // later takes no arguments and reads it from there.
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    if (!self) return;
    GameStateSet(GameState_mk_CheckpointMap, map);
    GameStateSet(GameState_mi_StartPoint, start);
    Global_fn_ResetInputState(global);
    AI_EvalFunc_INOFrameStepFlagSet_C(0);
    if (OBJ_tdst_GameObject* menu = AI_pst_LiveObject(g_refs.aul_Values[kRefMenu])) {
        AI_Message m{};
        m.pst_Sender = global;
        m.i_Type = 111;
        AI_EvalFunc_MSGSend_C(menu, &m);
    }
    if (OBJ_tdst_GameObject* ui = AI_pst_LiveObject(g_refs.aul_Values[kRefInterface])) {
        GameInterfaceManager_fn_Deactivate(ui);
    }
    AI_EvalFunc_WORObjectsDeactivate_C(0, kAllObjects);
    // The call above stops every object, this one included. Without waking it again the restart
    // track could not run.
    AI_EvalFunc_OBJReactivate_C(global);
    Float(self, Global_mf_RestartWait) = AI_EvalFunc_TIMEGet_C();
    // The long hold keeps the screen black until Global_fn_GoToLatestCheckpoint removes all
    // effects.
    CreateBlackFade(global, 1000000.0f);
    if (AI_Function* restart = FunctionRef(kRefRestart)) AI_EvalFunc_AITrackSet_C(2, restart);
}

// The -1 is written over the stored start point, so a start point from an earlier checkpoint
// doesn't carry over to this map.
void Global_fn_RestartAtMap(OBJ_tdst_GameObject* global, int32_t map) { Global_fn_RequestRestart(global, map, -1); }

// Reads the stored target and hands it back, so Global_fn_RequestRestart writes the same two
// values again.
void Global_fn_RestartAtLatestCheckpoint(OBJ_tdst_GameObject* global) {
    AI_ProcedureContext context(global);
    Refresh();
    Global_fn_RequestRestart(global, GameStateGet(GameState_mk_CheckpointMap, -1),
                             GameStateGet(GameState_mi_StartPoint, -1));
}

void Global_fn_GoToLatestCheckpoint(OBJ_tdst_GameObject* global) {
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    if (!self) return;
    AI_DiagTrace(0, "Actor Death. Go to the latest checkpoint");
    // Undoes the deactivation made by Global_fn_RequestRestart, before the camera, the player and
    // the companion are worked on.
    AI_EvalFunc_WORObjectsActivate_C(0, kAllObjects);
    if (OBJ_tdst_GameObject* camera = AI_pst_LiveObject(g_refs.aul_Values[kRefCamera])) {
        AI_EvalFunc_OBJFatherDetach_C(camera);
    }
    AI_EvalFunc_GFXAllRemove_C();
    // Both this and a live player are required for the hero steps, here and again on a map change.
    const bool hero = AI_EvalFunc_AIMainActorGet_C(0) != nullptr;
    OBJ_tdst_GameObject* player = Player();
    if (hero && player) Tarvo_fn_PrepareRespawn(player);
    const int32_t target = GameStateGet(GameState_mk_CheckpointMap, -1);
    // No checkpoint, or one on the current map, needs only a reload. With current map A, a target
    // of -1 or A reloads, and a target B goes on to the map change.
    if (target == -1 || target == GameStateGet(GameState_mk_CurrentMap)) {
        GameStateSet(GameState_mi_ReloadRequest, 1);
        return;
    }
    AI_DiagTrace(0, "ChangeMap will occur");
    GameStateSet(GameState_mk_MapToLoad, target);
    // Starting at 3 skips the usual waiting frames, so the change happens without the loading
    // delay.
    GameStateSet(GameState_mi_MapChangeCounter, 3);
    if (hero && player) {
        Tarvo_fn_ApplyEquipmentState(player, nullptr, -1);
        if (OBJ_tdst_GameObject* world = AI_pst_LiveObject(g_refs.aul_Values[kRefPlayerWorld])) {
            AI_EvalFunc_OBJWorldCopy_C(player, world);
        }
    }
    // Handled apart from the hero, so the companion is moved even when the hero steps were
    // skipped.
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1)) {
        AI_EvalFunc_OBJWorldSet_C(companion, kCompanionWorldKey);
    }
    // Only reached on a change of map, as the reload path has already returned. -1 means no movie.
    const int32_t movie = Int(self, Global_mi_DeathMovie);
    if (movie != -1) {
        AI_DiagTrace(0, "-= Play video cin before reinit =-");
        AI_EvalFunc_GAMEVideoPlay_C(1, movie, 1, 0);
    }
}

void Global_fn_FinishEndSequence(OBJ_tdst_GameObject* global) {
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    if (!self) return;
    // Mode 1 restarts at once. Mode 2 plays the movie and leaves fade and restart to
    // RunEndSequence. Mode 3 starts the fade, whose end sets the done word instead of restarting.
    switch (Int(self, Global_mi_EndMode)) {
        case 2:
            AI_EvalFunc_GAMEVideoPlayFile_C(kEndMovie, 1, 0);
            break;
        case 1:
            Global_fn_RestartAtMap(global, Int(self, Global_mk_EndMap));
            break;
        case 3:
            StartEndBlackFade(global, self);
            break;
        default:
            break;
    }
}

// Counts instead of setting a flag, so overlapping cinematics work: the state ends only when each
// begin has met its end.
void Global_fn_CinematicBegin(OBJ_tdst_GameObject* global) {
    if (AI_Instance* self = Self(global)) ++Int(self, Global_mi_CinematicCount);
}

void Global_fn_CinematicEnd(OBJ_tdst_GameObject* global) {
    AI_Instance* self = Self(global);
    // A surplus end is ignored. A negative count would swallow the next begin.
    if (self && Int(self, Global_mi_CinematicCount) > 0) --Int(self, Global_mi_CinematicCount);
}

void Global_fn_bIsCinematicRunning(OBJ_tdst_GameObject* global, int32_t* running) {
    AI_Instance* self = Self(global);
    *running = self && Int(self, Global_mi_CinematicCount) > 0 ? 1 : 0;
}

void Global_fn_ChangeGameFlags(OBJ_tdst_GameObject* global, int32_t set, int32_t clear) {
    if (AI_Instance* self = Self(global)) {
        int32_t& flags = Int(self, Global_mi_GameFlags);
        // Clearing wins when a bit is in both masks. Flags 5 with set 2 and clear 1 become 7 and
        // then 6.
        flags = (flags | set) & ~clear;
    }
}

// One matching bit is enough: mask 6 answers 1 when only bit 4 is set.
void Global_fn_bTestGameFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask) {
    AI_Instance* self = Self(global);
    *out = self && (Int(self, Global_mi_GameFlags) & mask) ? 1 : 0;
}

void Global_fn_bTestStateBit(OBJ_tdst_GameObject* global, int32_t* out, int32_t n) {
    // Gives the bit itself, not 1: n = 5 answers 32 when set. Compare the result with 0 only,
    // since bit 31 comes out negative. Numbers wrap at 32, so n = 33 tests bit 1.
    AI_ProcedureContext context(global);
    Refresh();
    *out = GameStateGet(GameState_mi_StateBits) & static_cast<int32_t>(1u << (static_cast<uint32_t>(n) & 31u));
}

void Global_fn_SetStateBit(OBJ_tdst_GameObject* global, int32_t n, int32_t on) {
    AI_ProcedureContext context(global);
    Refresh();
    if (int32_t* bits = GameState(GameState_mi_StateBits)) {
        // Shifted as unsigned so that bit 31 is well defined, and wrapped the same way as in the
        // test above.
        const int32_t bit = static_cast<int32_t>(1u << (static_cast<uint32_t>(n) & 31u));
        *bits = on ? (*bits | bit) : (*bits & ~bit);
    }
}

void Global_fn_DisablePadInputFor(OBJ_tdst_GameObject* global, float seconds) {
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    // The longer lock wins. With 1.5 left, a request for 1.0 changes nothing and one for 2.0
    // replaces it; the times are not added.
    if (!self || !(Float(self, Global_mf_PadLockTime) < seconds)) return;
    if (OBJ_tdst_GameObject* player = Player()) Tarvo_fn_SetPadInputEnabled(player, 0);
    Float(self, Global_mf_PadLockTime) = seconds;
}

void Global_fn_OpenInterfaceMenu(OBJ_tdst_GameObject* global) {
    AI_ProcedureContext context(global);
    Refresh();
    if (OBJ_tdst_GameObject* menu = AI_pst_LiveObject(g_refs.aul_Values[kRefMenu])) Menus_fn_OpenInGameMenu(menu);
}

// Counts calls of Global_fn_UpdateCommitDelay. Storing a positive number also withdraws the done
// state, which is any negative value.
void Global_fn_SetCommitDelay(OBJ_tdst_GameObject* global, int32_t frames) {
    if (AI_Instance* self = Self(global)) Int(self, Global_mi_CommitDelay) = frames;
}

// 0 means that nothing was scheduled and doesn't count as done.
void Global_fn_bIsCommitDone(OBJ_tdst_GameObject* global, int32_t* out) {
    AI_Instance* self = Self(global);
    *out = self && Int(self, Global_mi_CommitDelay) < 0 ? 1 : 0;
}

void Global_fn_SavegameRequest(OBJ_tdst_GameObject*) { AI_DiagError("AI Warning: Savegame request"); }

void Global_fn_UpdateHoldEdge(OBJ_tdst_GameObject* global) {
    AI_Instance* self = Self(global);
    if (!self) return;
    int32_t& edge = Int(self, Global_mi_HoldEdge);
    if (Int(self, Global_mi_HoldRequest) != 0) {
        // Goes 0, 1, 2 and stays at 2 while the request holds, so 1 marks its first frame.
        // Dropping the request returns it to 0 at once.
        if (edge < 2) ++edge;
    } else {
        edge = 0;
    }
}

void Global_fn_UpdatePadLock(OBJ_tdst_GameObject* global) {
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    if (!self) return;
    float& lock = Float(self, Global_mf_PadLockTime);
    if (!(lock > 0.0f)) return;
    // A running cinematic owns the pad and gives it back at its end: the
    // lock goes. Bars shown without a cinematic give nothing back, so the
    // lock waits for them to go, then runs out and gives the pad back.
    if (Int(self, Global_mi_CinematicCount) > 0) {
        lock = 0.0f;
        return;
    }
    if (AI_EvalFunc_GFXDisplayValueGet_C() != 0.0f) return;
    lock -= AI_EvalFunc_TIMEFrameGet_C();
    if (lock < 0.0f) lock = 0.0f;
    // Repeats the disabled state in every frame of the lock. With 0.03 left and frames of 0.02,
    // the first leaves 0.01 and the pad off, and the second is clamped to exactly 0, which gives
    // the pad back.
    if (OBJ_tdst_GameObject* player = Player()) Tarvo_fn_SetPadInputEnabled(player, lock == 0.0f ? 1 : 0);
}

void Global_fn_UpdateCommitDelay(OBJ_tdst_GameObject* global) {
    AI_Instance* self = Self(global);
    if (!self) return;
    int32_t& countdown = Int(self, Global_mi_CommitDelay);
    if (countdown <= 0) return;
    // Compares before decrementing. A delay of 3 goes to 2, then 1, and the third call commits and
    // leaves -1 as the done mark.
    if (countdown-- == 1) {
        AI_EvalFunc_FACTCommitAll_C();
        countdown = -1;
    }
}

// Counts like the commit delay but clears the facts instead. The main track runs it second, so
// when both are due in one frame the commit comes first.
void Global_fn_UpdateDiscardDelay(OBJ_tdst_GameObject* global) {
    AI_Instance* self = Self(global);
    if (!self) return;
    int32_t& countdown = Int(self, Global_mi_DiscardDelay);
    if (countdown <= 0) return;
    if (countdown-- == 1) {
        AI_EvalFunc_FACTClearAll_C();
        countdown = -1;
    }
}

// ------------------------------------------------------------------ pads and particles

void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t pad, int32_t button) {
    *out = 0.0f;
    // The answer is already 0 at this point, which also means no press since the last reset. A
    // button above the range is reported, while negative buttons and bad pads just keep the 0.
    if (button > Global_C_ButtonCount - 1) {
        AI_DiagError("Global->fn_fGetButtonPressTime : Button ID is greater than C_Max_Buttons");
        return;
    }
    AI_Instance* self = Self(global);
    if (!self || button < 0 || pad < 0 || pad >= Global_C_PadCount) return;
    *out = Elem2<float>(self, Global_maf_ButtonPressTimes, Global_C_ButtonCount, button, pad);
}

// Buttons are cleared even without a block. The settled values go to zero as well, so a stick
// still held over counts as a new movement at the next reading.
void Global_fn_ResetInputState(OBJ_tdst_GameObject* global) {
    AI_Instance* self = Self(global);
    if (self) {
        const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
        for (int32_t pad = 0; pad < Global_C_PadCount; ++pad) {
            for (int32_t offset : {Global_mv_MoveStick, Global_mav_PrevMoveStick, Global_mav_SettledStick,
                                   Global_mav_PrevSettledStick, Global_mv_CamStick, Global_mav_PrevCamStick}) {
                Elem<MATH_tdst_Vector>(self, offset, pad) = zero;
            }
            for (int32_t offset : {Global_maf_StickMagnitude, Global_maf_PrevStickMagnitude,
                                   Global_maf_SettledMagnitude, Global_maf_PrevSettledMagnitude,
                                   Global_maf_MoveStartTime, Global_maf_CamMagnitude, Global_maf_PrevCamMagnitude}) {
                Elem<float>(self, offset, pad) = 0.0f;
            }
            for (int32_t b = 0; b < Global_C_ButtonCount; ++b) {
                Elem2<float>(self, Global_maf_ButtonPressTimes, Global_C_ButtonCount, b, pad) = 0.0f;
                Elem2<float>(self, Global_maf_ButtonReleaseTimes, Global_C_ButtonCount, b, pad) = 0.0f;
            }
        }
        Int(self, Global_mi_StickMoving0) = 0;
        Int(self, Global_mi_StickMoving1) = 0;
    }
    AI_EvalFunc_INOButtonsClear_C(-1);
    // Hands the rest to RunPendingButtonClear, which repeats the clearing in later frames until
    // the buttons are released.
    if (self) Int(self, Global_mi_ButtonClearPending) = 1;
}

// The bits are those flipped by the chords of RunDebugChords: 0x08, 0x10 and 0x20.
void Global_fn_bTestDebugFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask) {
    AI_Instance* self = Self(global);
    *out = self && (Int(self, Global_mi_DebugBits) & mask) ? 1 : 0;
}

void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t type, int32_t material,
                                         const MATH_tdst_Vector* position, const MATH_tdst_Vector* normal) {
    AI_ProcedureContext context(global);
    Refresh();
    AI_Instance* self = Self(global);
    // Material 0 leaves before the type is checked, so a bad type is reported only with a real
    // material.
    if (!self || material == 0) return;
    if (type < 0 || type > 3) {
        AI_DiagError("Global->fn_GenerateFootStepParticles() : Invalid particle type.");
        return;
    }
    // Weapon hits read four bits from bit 4, the other types the four lowest. Material 0x43 gives
    // index 4 for a weapon hit and 3 for a footstep. Four bits reach 15, hence the range checks
    // below.
    const int32_t index = AI_EvalFunc_ARRBitFieldGet_C(material, type == 1 ? 4 : 0, 4);
    if (index == 0) return;
    // The tables end at index 6 for weapon hits and 5 for the others: a
    // larger index is reported and emits nothing.
    if (type == 1 && index > Global_C_WeaponHitCount) {
        AI_DiagError("Global->fn_GenerateEnvironmentParticles : Invalid WeaponHit index set in material");
        return;
    }
    if (type != 1 && index > Global_C_GroundIndexCount) {
        AI_DiagError("Global->fn_GenerateEnvironmentParticles : Invalid FootStep index set in material");
        return;
    }
    const int32_t i = index - 1;
    // The normal is read without a test, so callers must pass one.
    const MATH_tdst_Vector n = *normal;
    const MATH_tdst_Vector z{0.0f, 0.0f, 1.0f};
    // The cross product of the normal with the vertical axis, a horizontal direction along the
    // surface: a normal of (0, 1, 0) gives (1, 0, 0). It isn't normalised.
    const MATH_tdst_Vector n_cross_z{n.y, -n.x, 0.0f};
    switch (type) {
        case 0: {
            // The last ground index takes its axes from the normal, while the others use fixed
            // world axes beside it.
            const bool last = index == Global_C_GroundIndexCount;
            const MATH_tdst_Vector x = last ? n_cross_z : MATH_tdst_Vector{0.0f, 1.0f, 0.0f};
            const MATH_tdst_Vector k = last ? z : MATH_tdst_Vector{1.0f, 0.0f, 0.0f};
            for (int32_t s = 0; s < Global_C_SlotCount; ++s) {
                // Both slots are tried, so index 2 starts two generators and index 1 only one.
                Emit(Elem2<uint32_t>(self, Global_mao_FootstepParticles, Global_C_SlotCount, s, i), position, x, n, k);
            }
            break;
        }
        case 1:
            Emit(Elem<uint32_t>(self, Global_mao_WeaponHitParticles, i), position, n_cross_z, n, z);
            // Uses the same position and axes as the first effect, so the two appear together.
            if (index == 4) Emit(g_refs.aul_Values[kRefWeaponHit4Second], position, n_cross_z, n, z);
            break;
        case 2:
            // The axes are fixed here, and the surface normal has no influence.
            Emit(Elem<uint32_t>(self, Global_mao_Type2Particles, i), position, {1.0f, 0.0f, 0.0f},
                 {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
            break;
        default:
            // Type 3 is the only one left after the range check above.
            for (int32_t s = 0; s < Global_C_SlotCount; ++s) {
                Emit(Elem2<uint32_t>(self, Global_mao_Type3Particles, Global_C_SlotCount, s, i), position, n_cross_z,
                     n, z);
            }
            break;
    }
}
