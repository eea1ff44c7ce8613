/*
 * Draws the in-game overlay of life, tanks, power and effect gauge with the companion's indicator,
 * and decides when it can be seen. The init track builds the elements and hands over to the main
 * track. Each main pass compares the hero's values with the copies in the manager's instance,
 * reacts to differences, then copies and redraws, and sets the opacity last. The comparison must
 * come first because the redraw overwrites those copies. Another track watches the display value
 * and drives a counted deactivate and activate pair, which switches track 2 between the off,
 * reactivate and main tracks.
 */
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_Function, GameInterfaceManager_C_Key_trk_Main},
    {AI_REF_Function, GameInterfaceManager_C_Key_trk_Off},
    {AI_REF_Function, GameInterfaceManager_C_Key_trk_Reactivate},
    {AI_REF_SoundEvent, 0xF0060062u},
    {AI_REF_SoundEvent, 0xF0060064u},
    {AI_REF_SoundEvent, 0xF00E000Au},
    {AI_REF_SoundEvent, 0xF00E0003u},
    {AI_REF_SoundEvent, 0xF00E0002u},
    {AI_REF_SoundEvent, 0xF00E0001u},
};
// The names follow the rows of kRefs one for one. The same number indexes both the table and the
// cached values, so a new row needs its name at the same place.
enum {
    kRefPlayer,
    kRefGameState,
    kRefMain,
    kRefOff,
    kRefReactivate,
    kRefHeartbeat,
    kRefHeartbeatEnd,
    kRefLifeMaxGain,
    kRefTankFilled,
    kRefPowerGain,
    kRefPowerFull,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;
Cache g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
// Reads the cached value, so Refresh() has to run before it in each entry point.
AI_Function* Function(int ref) { return CAM_pst_FunctionRef(g_cache.aul_Values[ref], kRefs[ref].ul_Key); }

using aivars::Float;
using aivars::Int;
using aivars::Ref;

// Checks that the instance is large enough for the manager's layout before its offsets are used.
// Callers treat null as nothing to do.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, GameInterfaceManager_C_BufferSize) ? self : nullptr;
}

// The hero's variables the gauges show, at the hero model's offsets.
constexpr uint32_t kHeroBlock = Tarvo_mi_MaxTimeUnits + 4;
// The hero's block must reach the end of Tarvo_mi_MaxTimeUnits; a smaller one counts as no hero.
AI_Instance* Hero() {
    OBJ_tdst_GameObject* hero = AI_pst_LiveObject(g_cache.aul_Values[kRefPlayer]);
    AI_Instance* i = hero ? AI_pst_GetInstance(hero) : nullptr;
    return AI_b_InstanceHasBlock(i, kHeroBlock) ? i : nullptr;
}
// A snapshot of the hero for one pass. The zeros stand for a missing hero: gauges 0 hides the tank
// and power gauges, and life 0 is outside the heartbeat's range.
struct HeroValues {
    int32_t life = 0, life_max = 0, tanks = 0, filled = 0, tank_progress = 0;
    int32_t points = 0, capacity = 0, power_progress = 0, force = 0, gauges = 0;
    float charge = 0.0f;
    int32_t timed_start = 0;
};
HeroValues ReadHero() {
    HeroValues v;
    AI_Instance* h = Hero();
    if (!h) return v;
    v.life = Int(h, Tarvo_mi_Life);
    v.life_max = Int(h, Tarvo_mi_LifeMax);
    v.tanks = Int(h, Tarvo_mi_MaxTimeCharges);
    v.filled = Int(h, Tarvo_mi_TimeCharges);
    v.tank_progress = Int(h, Tarvo_mi_TimeChargeFill);
    v.points = Int(h, Tarvo_mi_TimeUnits);
    v.capacity = Int(h, Tarvo_mi_MaxTimeUnits);
    v.power_progress = Int(h, Tarvo_mi_TimeUnitFill);
    v.force = Int(h, Tarvo_mb_WeaponDrawn);
    v.gauges = Int(h, Tarvo_mb_SwordDrawAllowed);
    v.charge = Float(h, Tarvo_mf_SlowMotionTime);
    v.timed_start = Int(h, Tarvo_mf_TimeStrikeStart);
    return v;
}

// Overlay elements of the host.
constexpr int32_t kGauge = 0;
constexpr int32_t kLifeBar = 1;
constexpr int32_t kFrame = 2;
constexpr int32_t kTankIcon = 3;
// Element numbers come in runs of kSlots: tank slots 4 to 13, tank fills 14 to 23 and power cells
// 26 to 35. The first two runs touch, so a larger kSlots would need new base numbers.
constexpr int32_t kTankSlot = 4;
constexpr int32_t kTankFill = 14;
constexpr int32_t kPowerMarker = 24;
constexpr int32_t kHalfCell = 25;
constexpr int32_t kPowerCell = 26;
constexpr int32_t kSlots = 10;

constexpr uint32_t kVisible = 0x1;
constexpr uint32_t kHighlighted = 0x10000;
constexpr uint32_t kRising = 0x20000;
constexpr uint32_t kTimeEffect = 4096;

constexpr int32_t kOverlayType = 24;
constexpr int32_t kOverlayId = 20;
constexpr int32_t kIndicatorType = 23;
constexpr int32_t kIndicatorId = 21;
constexpr int32_t kOverlayOpacity = 24001;
constexpr int32_t kIndicatorMode = 23004;
constexpr int32_t kIndicatorOpacity = 23005;
// The graphic effect that is drawn only while the interface is active.
constexpr int32_t kActiveOnlyEffect = 111;

constexpr int32_t kEffectFamily = 2;
constexpr float kHeartbeatStopFade = 0.2f;
constexpr int32_t kLowLife = 25;

constexpr float kRowTop = 0.141667f;
constexpr float kRowHeight = 0.04375f;
constexpr float kTankX = 0.005f;
constexpr float kTankWidth = 0.053334f;
constexpr float kCellX = 0.053334f;
constexpr float kCellWidth = 0.0175f;
// The host is made in the current world (the one whose scripts run), so
// its elements are looked up there too, not in the caller's own world.
OBJ_tdst_GameObject* const kInCurrentWorld = nullptr;

// Top edge of row i, shared by tanks and power cells: row 0 is at 0.141667 and row 2 at 0.229167.
float Row(int32_t i) { return kRowTop + float(i) * kRowHeight; }

// Three parts of the tank texture strip.
enum class Strip { Bottom, Middle, Top };
void SetStrip(OBJ_tdst_GameObject*, int32_t host, int32_t index, Strip s) {
    // The three cuts lie side by side, each starting where the one before it ends, so stacked
    // tanks can share one texture.
    switch (s) {
    case Strip::Bottom: GFX_OverlayCall4(kInCurrentWorld, host, index, 0.015625f, 0.0f, 0.34375f, 1.0f); break;
    case Strip::Middle: GFX_OverlayCall4(kInCurrentWorld, host, index, 0.34375f, 0.0f, 0.671875f, 1.0f); break;
    case Strip::Top: GFX_OverlayCall4(kInCurrentWorld, host, index, 0.671875f, 0.0f, 1.0f, 1.0f); break;
    }
}

// Returns the target itself once it is within one step, so it neither overshoots nor leaves a
// small rest: from 0.2 towards 1 with step 0.5 it gives 0.7, then 1. The gauges rely on this, as
// they test for equality.
float Approach(float value, float target, float step) {
    if (std::fabs(target - value) <= step) return target;
    return target > value ? value + step : value - step;
}

int32_t Host(AI_Instance* self) { return Int(self, GameInterfaceManager_mi_OverlayFx); }
// The overlay call takes a mask to set and a mask to clear, so exactly one of the two carries the
// bit.
void Show(OBJ_tdst_GameObject*, AI_Instance* self, int32_t index, bool on) {
    GFX_OverlaySetFlags(kInCurrentWorld, Host(self), index, on ? kVisible : 0u, on ? 0u : kVisible);
}
void Flag(OBJ_tdst_GameObject*, AI_Instance* self, int32_t index, uint32_t flag, bool on) {
    GFX_OverlaySetFlags(kInCurrentWorld, Host(self), index, on ? flag : 0u, on ? 0u : flag);
}
void Restart(OBJ_tdst_GameObject*, AI_Instance* self, int32_t index) { GFX_OverlayRestart(kInCurrentWorld, Host(self), index); }

// The window always starts from now and replaces a running one, even one that would have lasted
// longer.
void OpenShowWindow(AI_Instance* self, float length) {
    Float(self, GameInterfaceManager_mf_ShowStart) = AI_EvalFunc_TIMEGet_C();
    Float(self, GameInterfaceManager_mf_ShowLength) = length;
}
// A start of -1 means that no window is open.
void ClearShowWindow(AI_Instance* self) {
    Float(self, GameInterfaceManager_mf_ShowStart) = -1.0f;
    Float(self, GameInterfaceManager_mf_ShowLength) = 0.0f;
}

// Can be called on every pass: the end sound plays only while a heartbeat handle is held, and the
// handle is dropped right after.
void EndHeartbeat(OBJ_tdst_GameObject* me, AI_Instance* self) {
    Float(self, GameInterfaceManager_mf_HeartbeatCycle) = -1.0f;
    Float(self, GameInterfaceManager_mf_LastPulse) = -1.0f;
    if (Int(self, GameInterfaceManager_mi_Heartbeat) != -1) {
        AI_EvalFunc_SNDEventPlay_C(me, kEffectFamily, g_cache.aul_Values[kRefHeartbeatEnd]);
        Int(self, GameInterfaceManager_mi_Heartbeat) = -1;
    }
}

// The busy companion (main actor 1) and the mode its indicator shows + 1
// (0 while she is in state 4).
OBJ_tdst_GameObject* BusyCompanion() {
    OBJ_tdst_GameObject* c = AI_EvalFunc_AIMainActorGet_C(1);
    if (!c) return nullptr;
    int32_t busy = 0;
    // The answer comes back through the pointer and starts at 0, so a call that writes nothing
    // counts as not busy.
    Nalith_fn_bIsBusy(c, &busy);
    return busy == 1 ? c : nullptr;
}
int32_t CompanionMode(OBJ_tdst_GameObject* c) {
    AI_Instance* i = AI_pst_GetInstance(c);
    // The block is checked before the state is read. Without it the state test is skipped and the
    // mode alone decides.
    if (AI_b_InstanceHasBlock(i, Nalith_mi_State + 4) && Int(i, Nalith_mi_State) == 4) return 0;
    int32_t mode = 0;
    Nalith_fn_iGetMode(c, &mode);
    return mode + 1;
}

// The value the effect gauge should show now. Modes 1 and 2 use a tenth of the hero's charge, so 5
// gives 0.5, and modes without a case show the recorded ratio.
float GaugeValue(AI_Instance* self, const HeroValues& h) {
    switch (Int(self, GameInterfaceManager_mi_EffectMode)) {
    case 1:
    case 2: return h.charge * 0.1f;
    case 3: {
        const float t = (AI_EvalFunc_TIMEGet_C() - float(h.timed_start)) / 15.0f;
        // Held within 0 to 1, the range of a full gauge.
        return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    }
    default: return AI_EvalFunc_VCRRecordedRatioGet_C();
    }
}

// Moves two values of the same bar, the life and its maximum, each scaled so that 100 is 1.0. With
// immediate set they jump; otherwise they come one step closer on each call.
void UpdateLifeBar(OBJ_tdst_GameObject* me, AI_Instance* self, bool immediate) {
    const int32_t host = Host(self);
    int32_t life = Int(self, GameInterfaceManager_mi_Life);
    // Life 1 to 3 is drawn as 4, so a living hero always keeps a visible bit of the bar. Life 0
    // stays 0.
    if (life > 0 && life < 4) life = 4;
    const float t1 = float(life) / 100.0f;
    const float t2 = float(Int(self, GameInterfaceManager_mi_LifeMax)) / 100.0f;
    // A step of one frame's time moves the bar by 1.0 per second, so a loss of 30 life takes about
    // 0.3 s.
    const float step = Float(self, GameInterfaceManager_mf_FrameTime);
    if (immediate) {
        GFX_OverlaySetFloat(kInCurrentWorld, host, kLifeBar, t1);
        GFX_OverlayCall3(kInCurrentWorld, host, kLifeBar, t2);
    } else {
        const float v = GFX_OverlayGetFloat(kInCurrentWorld, host, kLifeBar);
        // The drawn value is the state of the movement: the bar restarts on each pass until it
        // meets the target. The flag is set while life rises and cleared while it falls.
        if (v != t1) {
            Restart(me, self, kLifeBar);
            Flag(me, self, kLifeBar, kRising, v < t1);
        }
        const float m = GFX_OverlayGetValue(kInCurrentWorld, host, kLifeBar);
        // The same for the maximum, with the highlight flag telling growth from loss.
        if (m != t2) {
            Restart(me, self, kLifeBar);
            Flag(me, self, kLifeBar, kHighlighted, m < t2);
        }
        GFX_OverlaySetFloat(kInCurrentWorld, host, kLifeBar, Approach(v, t1, step));
        GFX_OverlayCall3(kInCurrentWorld, host, kLifeBar, Approach(m, t2, step));
    }
    // The indicator belongs to a busy companion. Its mode is divided by 6, so mode 3 aims at 0.5,
    // and it eases with the same step as the bar.
    if (Ref(self, GameInterfaceManager_mo_Companion)) {
        const int32_t fx = Int(self, GameInterfaceManager_mi_CompanionFx);
        const float target = float(Int(self, GameInterfaceManager_mi_CompanionMode)) / 6.0f;
        const float now = AI_EvalFunc_GFXFloatParamGet_C(me, fx, kIndicatorMode);
        AI_EvalFunc_GFXFloatParamSet_C(me, fx, kIndicatorMode, immediate ? target : Approach(now, target, step));
        // Turned on only here; the refresh turns it off when there is no companion.
        AI_EvalFunc_GFXFlagsSet_C(me, fx, 0, 1);
    }
}

// Sets the gauge without easing. The main track compares the new value with the drawn one, so it
// has to look before this call makes them equal.
void UpdateEffectGauge(OBJ_tdst_GameObject* me, AI_Instance* self, const HeroValues& h) {
    GFX_OverlaySetFloat(kInCurrentWorld, Host(self), kGauge, GaugeValue(self, h));
    Flag(me, self, kGauge, kTimeEffect, Int(self, GameInterfaceManager_mi_EffectMode) != 0);
    Show(me, self, kGauge, true);
    Show(me, self, kFrame, true);
}

// Keeps a count within the elements that exist: -1 becomes 0 and 12 becomes 10.
int32_t Clamp10(int32_t n) { return n < 0 ? 0 : n > kSlots ? kSlots : n; }

void UpdateTankSlots(OBJ_tdst_GameObject* me, AI_Instance* self) {
    const int32_t count = Clamp10(Int(self, GameInterfaceManager_mi_TankCount));
    for (int32_t i = 0; i < kSlots; ++i) {
        const bool on = i < count;
        Show(me, self, kTankSlot + i, on);
        Show(me, self, kTankFill + i, on);
        // The first slot is tested before the last, so a single tank gets the bottom piece. Three
        // tanks get bottom, middle and top.
        if (on) SetStrip(me, Host(self), kTankSlot + i, i == 0 ? Strip::Bottom : i == count - 1 ? Strip::Top : Strip::Middle);
    }
}

// Fills the tanks from the last index back, so the empty ones are at the start: with 5 tanks and 2
// filled, only indexes 3 and 4 aim at 1.
void UpdateTankFill(OBJ_tdst_GameObject* me, AI_Instance* self, bool immediate) {
    const int32_t host = Host(self);
    const int32_t count = Int(self, GameInterfaceManager_mi_TankCount);
    const int32_t filled = Int(self, GameInterfaceManager_mi_TanksFilled);
    // Three times the frame time lets a tank fill or drain in about a third of a second.
    const float step = 3.0f * Float(self, GameInterfaceManager_mf_FrameTime);
    for (int32_t i = 0; i < kSlots; ++i) {
        const float target = (count - filled <= i && i < count) ? 1.0f : 0.0f;
        const float v = GFX_OverlayGetFloat(kInCurrentWorld, host, kTankFill + i);
        GFX_OverlaySetFloat(kInCurrentWorld, host, kTankFill + i, immediate ? target : Approach(v, target, step));
        // Here the top piece is tested first, so a single filled tank gets the top. With 5 tanks
        // and 2 filled, index 4 is the top and index 3 the bottom.
        SetStrip(me, host, kTankFill + i,
                 i == count - 1 ? Strip::Top : i == count - filled ? Strip::Bottom : Strip::Middle);
        GFX_OverlayCall5(kInCurrentWorld, host, kTankFill + i, kTankX, Row(i), kTankWidth, kRowHeight, -1, 7);
    }
}

// Draws the progress towards the next tank as an icon that grows in the row after the last tank.
void UpdateTankProgress(OBJ_tdst_GameObject* me, AI_Instance* self) {
    const int32_t n = Int(self, GameInterfaceManager_mi_TankProgress);
    if (n < 1) {
        Show(me, self, kTankIcon, false);
        return;
    }
    Show(me, self, kTankIcon, true);
    // The size is a fraction of a full cell: progress 2 gives 3/9, a third, and progress 8 gives
    // the whole cell.
    const float s = float(n + 1) / 9.0f;
    // The shift keeps the point at 0.625 of the cell's width in place while the icon grows; y
    // below does the same for the middle of its height. At full size both shifts are 0.
    const float x = (0.625f - 0.625f * s) * kTankWidth + kTankX;
    const float y = (0.5f - 0.5f * s + float(Int(self, GameInterfaceManager_mi_TankCount))) * kRowHeight + kRowTop;
    GFX_OverlayCall5(kInCurrentWorld, Host(self), kTankIcon, x, y, s * kTankWidth, s * kRowHeight, 9, -1);
}

// Two points make one cell, and an odd point is shown by a separate half cell: 7 points fill cells
// 0 to 2 and put the half cell on row 3.
void UpdatePowerFill(OBJ_tdst_GameObject* me, AI_Instance* self, bool immediate) {
    const int32_t host = Host(self);
    const int32_t points = Int(self, GameInterfaceManager_mi_PowerPoints);
    const int32_t c = points / 2;
    const float step = 3.0f * Float(self, GameInterfaceManager_mf_FrameTime);
    for (int32_t i = 0; i < kSlots; ++i) {
        const float target = i < c ? 1.0f : 0.0f;
        const float v = GFX_OverlayGetFloat(kInCurrentWorld, host, kPowerCell + i);
        GFX_OverlaySetFloat(kInCurrentWorld, host, kPowerCell + i, immediate ? target : Approach(v, target, step));
    }
    if (points % 2 != 0) {
        Show(me, self, kHalfCell, true);
        // A single half-cell element serves all rows, so it is moved to the first row that is not
        // full.
        GFX_OverlayCall5(kInCurrentWorld, host, kHalfCell, kCellX, Row(c), kCellWidth, kRowHeight, 18, -1);
        GFX_OverlaySetFloat(kInCurrentWorld, host, kHalfCell, 1.0f);
        GFX_OverlayCall3(kInCurrentWorld, host, kHalfCell, 8.0f);
    } else {
        Show(me, self, kHalfCell, false);
    }
}

// Shows as many cells as the capacity gives, and places the progress marker on the row where the
// next one would appear.
void UpdatePowerSlots(OBJ_tdst_GameObject* me, AI_Instance* self) {
    const int32_t host = Host(self);
    const int32_t cells = Int(self, GameInterfaceManager_mi_PowerCells);
    for (int32_t i = 0; i < kSlots; ++i) {
        Show(me, self, kPowerCell + i, i < cells);
        if (i < cells) GFX_OverlayCall3(kInCurrentWorld, host, kPowerCell + i, 0.0f);
    }
    const int32_t progress = Int(self, GameInterfaceManager_mi_PowerProgress);
    // With no progress, or with all ten cells in place, there is no next cell to announce.
    if (progress < 1 || cells >= kSlots) {
        Show(me, self, kPowerMarker, false);
        return;
    }
    Show(me, self, kPowerMarker, true);
    GFX_OverlayCall3(kInCurrentWorld, host, kPowerMarker, float(progress));
    GFX_OverlayCall5(kInCurrentWorld, host, kPowerMarker, kCellX, Row(cells), kCellWidth, kRowHeight, 10, -1);
}

// Restarts elements base + i for i from `from` downward while i is at least
// `down_to` and below 10.
void RestartDown(OBJ_tdst_GameObject* me, AI_Instance* self, int32_t base, int32_t from, int32_t down_to,
                 uint32_t flag_set, uint32_t flag_clear) {
    for (int32_t i = from; i >= down_to && i >= 0; --i) {
        // An index past the last slot is skipped rather than ending the loop: from 11 down to 8
        // still restarts 9 and 8. When from lies below down_to nothing happens.
        if (i >= kSlots) continue;
        Restart(me, self, base + i);
        // With both masks 0 the flags stay untouched, so callers can ask for the restart alone.
        if (flag_set || flag_clear) GFX_OverlaySetFlags(kInCurrentWorld, Host(self), base + i, flag_set, flag_clear);
    }
}

// Creates every element once with starting places and sizes. The update functions later move the
// tank icon, power marker and half cell to the row they need.
void CreateElements(OBJ_tdst_GameObject*, int32_t host) {
    GFX_OverlayCreateKind3(kInCurrentWorld, host, kGauge, 0, 0.045334f, 0.062f, 0.053334f, 0.066667f, 3, -1);
    GFX_OverlaySetBytes(kInCurrentWorld, host, kGauge, 255, 255, 4);
    GFX_OverlayCreateKind1(kInCurrentWorld, host, kLifeBar, 1, 0.0f, 0.0f, 0.106667f, 0.066667f, 0, 1);
    GFX_OverlaySetBytes(kInCurrentWorld, host, kLifeBar, 30, 255, 2);
    GFX_OverlayCreateKind4(kInCurrentWorld, host, kFrame, 16, 0.005f, 0.075f, 0.053334f, 0.066667f, 5, -1);
    GFX_OverlayCreateKind4(kInCurrentWorld, host, kTankIcon, 16, kTankX, Row(1), kTankWidth, kRowHeight, 9, -1);
    GFX_OverlayCall4(kInCurrentWorld, host, kTankIcon, 0.34375f, 0.0f, 1.0f, 1.0f);
    for (int32_t i = 0; i < kSlots; ++i) {
        // Each tank has two elements on the same spot, the slot and the fill over it, so the fill
        // can change while the slot stays.
        GFX_OverlayCreateKind4(kInCurrentWorld, host, kTankSlot + i, 16, kTankX, Row(i), kTankWidth, kRowHeight, 6, -1);
        GFX_OverlayCreateKind4(kInCurrentWorld, host, kTankFill + i, 16, kTankX, Row(i), kTankWidth, kRowHeight, -1, 7);
    }
    GFX_OverlayCreateKind2(kInCurrentWorld, host, kPowerMarker, 0, kCellX, Row(1), kCellWidth, kRowHeight, 10, -1);
    GFX_OverlayCreateKind2(kInCurrentWorld, host, kHalfCell, 0, kCellX, Row(1), kCellWidth, kRowHeight, 26, -1);
    GFX_OverlaySetBytes(kInCurrentWorld, host, kHalfCell, -1, 255, 27);
    for (int32_t i = 0; i < kSlots; ++i) {
        GFX_OverlayCreateKind2(kInCurrentWorld, host, kPowerCell + i, 0, kCellX, Row(i), kCellWidth, kRowHeight, 10, 26);
        GFX_OverlaySetBytes(kInCurrentWorld, host, kPowerCell + i, 32, 255, 27);
    }
}

}  // namespace

// Runs twice. The first pass builds the overlay, leaves 4 in the node's mark and suspends for 2 s;
// the second finds the mark and changes to the main track.
int32_t GameInterfaceManager_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (mark && *mark == 4) {
        if (AI_Function* main = Function(kRefMain)) AI_EvalFunc_AITrackCurChange_C(main);
        return AI_C_CodeCompiledEnd;
    }
    AI_EvalFunc_MSGBoxEnable_C(me);
    const int32_t host = AI_EvalFunc_GFXCreate_C(me, kOverlayType, kOverlayId);
    // The handle has to be stored before the refresh below, because the update functions find the
    // host through it.
    Int(self, GameInterfaceManager_mi_OverlayFx) = host;
    AI_EvalFunc_GFXFloatParamSet_C(me, host, 24000, 1.4f);
    AI_EvalFunc_GFXFloatParamSet_C(me, host, kOverlayOpacity, 0.0f);
    const MATH_tdst_Vector scale{0.015625f, 0.02083f, 80.0f};
    AI_EvalFunc_GFXVectorParamSet_C(me, host, 24200, &scale);
    AI_EvalFunc_GFXFlagsSet_C(me, host, 8, 1);
    CreateElements(me, host);
    const int32_t fx = AI_EvalFunc_GFXCreate_C(me, kIndicatorType, kIndicatorId);
    Int(self, GameInterfaceManager_mi_CompanionFx) = fx;
    AI_EvalFunc_GFXIntParamSet_C(me, fx, 23100, 28);
    AI_EvalFunc_GFXIntParamSet_C(me, fx, 23101, 29);
    AI_EvalFunc_GFXFloatParamSet_C(me, fx, 23000, 0.875f);
    AI_EvalFunc_GFXFloatParamSet_C(me, fx, 23001, 0.075f);
    AI_EvalFunc_GFXFloatParamSet_C(me, fx, 23002, 0.05f);
    AI_EvalFunc_GFXFloatParamSet_C(me, fx, 23003, 0.266667f);
    AI_EvalFunc_GFXFloatParamSet_C(me, fx, kIndicatorOpacity, 0.0f);
    AI_EvalFunc_GFXFlagsSet_C(me, fx, 0, 0);
    // Refreshed at once, so the gauges begin at the hero's values instead of growing from empty.
    GameInterfaceManager_fn_Refresh(me, 1);
    GameInterfaceManager_fn_UpdateVisibility(me);
    // The visibility update just above may have turned the host on, so it is switched off again
    // for the wait.
    AI_EvalFunc_GFXFlagsSet_C(me, host, 0, 0);
    // State 2 means not yet seen since a start or a suppression. The visibility update turns it to
    // 0 the first time the opacity is above 0.
    Int(self, GameInterfaceManager_mi_Suppression) = 2;
    if (mark) *mark = 4;
    AI_EvalFunc_AITrackDelaySet_C(2.0f);
    return AI_C_CodeSuspend;
}

// One pass of the running interface. It gathers in changed whether something must keep the overlay
// fully shown, opens show windows for the rest, and leaves the drawing to the refresh at the end.
int32_t GameInterfaceManager_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const HeroValues h = ReadHero();
    const float now = AI_EvalFunc_TIMEGet_C();
    bool changed = h.life != Int(self, GameInterfaceManager_mi_Life);
    // Stored before the refresh, since the easing steps are computed from it.
    Float(self, GameInterfaceManager_mf_FrameTime) = AI_EvalFunc_TIMEFrameGet_C();

    // The low-life heartbeat.
    float& cycle = Float(self, GameInterfaceManager_mf_HeartbeatCycle);
    float& pulse = Float(self, GameInterfaceManager_mf_LastPulse);
    int32_t& beat = Int(self, GameInterfaceManager_mi_Heartbeat);
    if (AI_EvalFunc_VCRIsRewinding_C()) {
        // While rewinding, the heartbeat is cut with a short fade and without its end sound. The
        // marks go back to -1 so that a new cycle can begin afterwards.
        cycle = pulse = -1.0f;
        if (beat != -1) RUXA_StopSound(beat, kHeartbeatStopFade);
        beat = -1;
    } else if (h.life >= kLowLife || h.life <= 0) {
        // Life of 25 or more, or none at all, ends the heartbeat.
        EndHeartbeat(me, self);
    } else {
        // Low life counts as a change on every pass, so the overlay stays up the whole time.
        changed = true;
        // A cycle lasts 30 s. It opens with the heartbeat sound, which the branch below ends after
        // 3 s, while the bar goes on pulsing every 0.75 s until the next cycle.
        if (cycle < 0.0f || AI_EvalFunc_TIMEElapsed_C(cycle, 30.0f)) {
            cycle = pulse = now;
            Restart(me, self, kLifeBar);
            Flag(me, self, kLifeBar, kHighlighted, true);
            beat = AI_EvalFunc_SNDEventPlayKeep_C(me, kEffectFamily, g_cache.aul_Values[kRefHeartbeat]);
        } else if (AI_EvalFunc_TIMEElapsed_C(cycle, 3.0f) && beat != -1) {
            AI_EvalFunc_SNDEventPlay_C(me, kEffectFamily, g_cache.aul_Values[kRefHeartbeatEnd]);
            // Dropping the handle keeps the end sound from playing again on later passes of the
            // same cycle.
            beat = -1;
        }
        if (AI_EvalFunc_TIMEElapsed_C(pulse, 0.75f)) {
            Restart(me, self, kLifeBar);
            Flag(me, self, kLifeBar, kHighlighted, true);
            pulse = now;
        }
    }

    if (h.life_max != Int(self, GameInterfaceManager_mi_LifeMax)) {
        changed = true;
        // Only a higher maximum gets the sound; a lower one just shows the overlay.
        if (h.life_max > Int(self, GameInterfaceManager_mi_LifeMax)) GameInterfaceManager_fn_ShowElements(me, 0);
    }
    if (OBJ_tdst_GameObject* hero = AI_pst_LiveObject(g_cache.aul_Values[kRefPlayer])) {
        int32_t near = 0;
        Tarvo_fn_bIsNearActiveObject(hero, &near);
        // Opened anew on each pass near such an object, so the overlay stays for 2 s after the
        // hero has left it.
        if (near == 1) OpenShowWindow(self, 2.0f);
    }
    const int32_t shown_gauges = Int(self, GameInterfaceManager_mb_GaugesEnabled);
    // Compares on against off, not the numbers, so two different nonzero values are no change.
    if ((h.gauges == 0) != (shown_gauges == 0)) {
        changed = true;
        if (h.gauges == 0) GameInterfaceManager_fn_HideGauges(me);
        else GameInterfaceManager_fn_RestartGauges(me);
    }
    if (h.gauges != 0) {
        // Marks a difference and reports it under one type for growth and another for loss, where
        // -1 means no reaction. Tanks going from 3 to 4 call type 2, while a drop only keeps the
        // overlay shown.
        auto compare = [&](int32_t now_value, int32_t shown, int32_t grew, int32_t fell) {
            if (now_value == shown) return;
            changed = true;
            if (now_value > shown && grew >= 0) GameInterfaceManager_fn_ShowElements(me, grew);
            if (now_value < shown && fell >= 0) GameInterfaceManager_fn_ShowElements(me, fell);
        };
        compare(h.tanks, Int(self, GameInterfaceManager_mi_TankCount), 2, -1);
        compare(h.filled, Int(self, GameInterfaceManager_mi_TanksFilled), 4, 3);
        compare(h.tank_progress, Int(self, GameInterfaceManager_mi_TankProgress), 1, -1);
        // Halved as in the refresh, so cells are compared with cells; a capacity going from 6 to 7
        // is no change.
        compare(h.capacity / 2, Int(self, GameInterfaceManager_mi_PowerCells), 6, -1);
        compare(h.points, Int(self, GameInterfaceManager_mi_PowerPoints), 8, 7);
        compare(h.power_progress, Int(self, GameInterfaceManager_mi_PowerProgress), 5, -1);
        const float g = GaugeValue(self, h);
        const float v = GFX_OverlayGetFloat(kInCurrentWorld, Host(self), kGauge);
        if (g != v) {
            // In mode 0 a rising gauge does not count as a change. It gets a restart and a short
            // window, so a slow refill does not pin the overlay at full opacity.
            if (Int(self, GameInterfaceManager_mi_EffectMode) == 0 && g > v) {
                Restart(me, self, kGauge);
                float& fade = Float(self, GameInterfaceManager_mf_FadeInStart);
                // The first rise after a start or a suppression begins a fade-in instead of a
                // window. While a fade is running neither is opened, as the fade opens its own
                // window at the end.
                if (fade < 0.0f && Int(self, GameInterfaceManager_mi_Suppression) == 2) fade = now;
                if (fade < 0.0f) OpenShowWindow(self, 2.0f);
            } else if (g != 0.0f) {
                changed = true;
            }
        }
    }
    // The stored value is still that of the last pass, so this catches the moment the hero's flag
    // drops and keeps the overlay for 5 s more.
    if (h.force == 0 && Int(self, GameInterfaceManager_mb_ForceShown) != 0) OpenShowWindow(self, 5.0f);

    bool skip_window = false;
    OBJ_tdst_GameObject* companion = BusyCompanion();
    const uint32_t companion_ref = companion ? plat::ToEngineAddress(companion) : 0u;
    // Compared as engine addresses, the form in which the reference is stored, with 0 for no
    // companion.
    if (companion_ref != Ref(self, GameInterfaceManager_mo_Companion)) changed = true;
    if (companion && CompanionMode(companion) != Int(self, GameInterfaceManager_mi_CompanionMode)) {
        changed = true;
        skip_window = true;
    }
    // mb_Changed still holds the last pass's answer, so this is the first quiet pass after a
    // change. The 10 s window starts here, and the next line may overwrite the answer only
    // afterwards.
    if (!skip_window && !changed && Int(self, GameInterfaceManager_mb_Changed)) OpenShowWindow(self, 10.0f);
    Int(self, GameInterfaceManager_mb_Changed) = changed ? 1 : 0;
    // Every comparison has to be done by now, because this copies the hero's values into the
    // instance.
    GameInterfaceManager_fn_Refresh(me, 0);
    GameInterfaceManager_fn_UpdateVisibility(me);
    return AI_C_CodeCompiledEnd;
}

// Turns the display value into one deactivate when it rises above 0 and one activate when it is
// back. The state is changed first in both cases, so the calls stay paired over many passes.
int32_t GameInterfaceManager_trk_WatchDisplay() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Message m{};
    // Empties the message box, which the init track enabled, without acting on anything in it.
    while (AI_TakeNewestMessage(me, &m)) {
    }
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const float display = AI_EvalFunc_GFXDisplayValueGet_C();
    int32_t& state = Int(self, GameInterfaceManager_mi_Suppression);
    if (display > 0.0f && state != 1) {
        state = 1;
        GameInterfaceManager_fn_Deactivate(me);
    } else if (display <= 0.0f && state == 1) {
        state = 2;
        // A window opened before the suppression is dropped, so it cannot show the overlay on
        // return.
        ClearShowWindow(self);
        GameInterfaceManager_fn_Activate(me);
    }
    return AI_C_CodeCompiledEnd;
}

// Runs on track 2 while the interface is deactivated. The count is not 0 then, so each pass keeps
// the opacity at 0.
int32_t GameInterfaceManager_trk_Off() {
    GameInterfaceManager_fn_UpdateVisibility(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// Waits half a second after the last activate, then hands track 2 to the main track. Until that
// happens the interface still counts as inactive.
int32_t GameInterfaceManager_trk_Reactivate() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    float& start = Float(self, GameInterfaceManager_mf_ReactivateStart);
    // The activate call left -1 here, so the first pass takes the time and later passes keep it.
    if (start < 0.0f) start = AI_EvalFunc_TIMEGet_C();
    if (!AI_EvalFunc_TIMEElapsed_C(start, 0.5f)) return AI_C_CodeCompiledEnd;
    // Done at once, so values that changed while the interface was off neither animate nor look
    // like changes to the main track.
    GameInterfaceManager_fn_Refresh(me, 1);
    if (AI_Function* main = Function(kRefMain)) AI_EvalFunc_AITrackSet_C(2, main);
    return AI_C_CodeCompiledEnd;
}

// Calls nest: only the first hides the overlay, ends the heartbeat and puts track 2 on the off
// track. Later ones raise the count, and each needs its own activate.
void GameInterfaceManager_fn_Deactivate(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self) return;
    AI_DiagError("GameInterfaceManager - Deactivated");
    int32_t& count = Int(self, GameInterfaceManager_mi_DeactivateCount);
    if (count == 0) {
        // The count is raised first so that the visibility already hides.
        count = 1;
        GameInterfaceManager_fn_UpdateVisibility(manager);
        AI_EvalFunc_GFXFlagsSet_C(manager, kActiveOnlyEffect, 0, 0);
        EndHeartbeat(manager, self);
        if (AI_Function* off = Function(kRefOff)) AI_EvalFunc_AITrackSet_C(2, off);
        return;
    }
    ++count;
}

// Undoes one deactivate. After two of them the first call here only lowers the count to 1, and the
// second starts the return through the reactivate track.
void GameInterfaceManager_fn_Activate(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self) return;
    AI_DiagError("GameInterfaceManager - Activated");
    int32_t& count = Int(self, GameInterfaceManager_mi_DeactivateCount);
    --count;
    if (count < 0) {
        // Held at 0, so a surplus call does not swallow the next deactivate.
        count = 0;
        AI_DiagError("WARNING: GameInterfaceManager - Activated once too much");
        return;
    }
    if (count == 0) {
        // The negative start makes the reactivate track begin a new half second.
        Float(self, GameInterfaceManager_mf_ReactivateStart) = -1.0f;
        if (AI_Function* again = Function(kRefReactivate)) AI_EvalFunc_AITrackSet_C(2, again);
    }
}

// Chooses what the effect gauge shows. The value is stored unchecked; modes without a case of
// their own fall back to the recorded ratio.
void GameInterfaceManager_fn_SetEffectMode(OBJ_tdst_GameObject* manager, int32_t mode) {
    AI_ProcedureContext context(manager);
    if (AI_Instance* self = Self(manager)) Int(self, GameInterfaceManager_mi_EffectMode) = mode;
}

// Optional observer, null unless set. It is told of each call before the instance is checked, so
// it also hears of calls that then do nothing.
void (*GameInterfaceManager_gpfn_ShowElementsWatch)(OBJ_tdst_GameObject*, int32_t) = nullptr;

// Plays the sound and restarts the elements for one kind of change. It needs the hero's new values
// and the instance's old counts together, so it has to run before the refresh copies one over the
// other.
void GameInterfaceManager_fn_ShowElements(OBJ_tdst_GameObject* manager, int32_t type) {
    if (GameInterfaceManager_gpfn_ShowElementsWatch) GameInterfaceManager_gpfn_ShowElementsWatch(manager, type);
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self) return;
    const HeroValues h = ReadHero();
    switch (type) {
    case 0: AI_EvalFunc_SNDEventPlay_C(manager, kEffectFamily, g_cache.aul_Values[kRefLifeMaxGain]); break;
    case 1: Restart(manager, self, kTankIcon); break;
    // The old count is the first new index: going from 3 to 5 tanks restarts slots 4 and 3.
    case 2: RestartDown(manager, self, kTankSlot, h.tanks - 1, Int(self, GameInterfaceManager_mi_TankCount), 0, 0); break;
    case 4:
        AI_EvalFunc_SNDEventPlay_C(manager, kEffectFamily, g_cache.aul_Values[kRefTankFilled]);
        RestartDown(manager, self, kTankSlot, h.filled - 1, Int(self, GameInterfaceManager_mi_TanksFilled), 0, 0);
        break;
    case 5: Restart(manager, self, kPowerMarker); break;
    case 6:
        // New cells are highlighted as they appear. Type 8 clears that flag again on the cells it
        // restarts when points fill them.
        RestartDown(manager, self, kPowerCell, h.capacity / 2 - 1, Int(self, GameInterfaceManager_mi_PowerCells),
                    kHighlighted, 0);
        break;
    case 8: {
        const bool full = !(h.points < 2 * h.capacity);
        AI_EvalFunc_SNDEventPlay_C(manager, kEffectFamily, g_cache.aul_Values[full ? kRefPowerFull : kRefPowerGain]);
        const int32_t shown = Int(self, GameInterfaceManager_mi_PowerPoints);
        // Starts again at the cell that was partly filled: from 3 points to 6, cells 2 and 1
        // restart.
        RestartDown(manager, self, kPowerCell, h.points / 2 - 1, shown / 2, 0, kHighlighted);
        if (h.points > shown && h.points % 2 != 0) Restart(manager, self, kHalfCell);
        break;
    }
    default: break;  // 3 tank used, 7 power spent: nothing to restart
    }
}

// Copies the hero's values into the instance and redraws from the copies. After it the main
// track's comparisons find no difference, so it belongs behind them. With immediate nonzero the
// eased gauges jump to their targets.
void GameInterfaceManager_fn_Refresh(OBJ_tdst_GameObject* manager, int32_t immediate) {
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self) return;
    const HeroValues h = ReadHero();
    Int(self, GameInterfaceManager_mi_Life) = h.life;
    Int(self, GameInterfaceManager_mi_LifeMax) = h.life_max;
    Int(self, GameInterfaceManager_mi_TankCount) = h.tanks;
    Int(self, GameInterfaceManager_mi_TanksFilled) = h.filled;
    Int(self, GameInterfaceManager_mi_TankProgress) = h.tank_progress;
    Int(self, GameInterfaceManager_mi_PowerPoints) = h.points;
    Int(self, GameInterfaceManager_mi_PowerCells) = h.capacity / 2;
    Int(self, GameInterfaceManager_mi_PowerProgress) = h.power_progress;
    Int(self, GameInterfaceManager_mb_ForceShown) = h.force;
    Int(self, GameInterfaceManager_mb_GaugesEnabled) = h.gauges;
    OBJ_tdst_GameObject* companion = BusyCompanion();
    Ref(self, GameInterfaceManager_mo_Companion) = companion ? plat::ToEngineAddress(companion) : 0u;
    // Without a companion the last mode stays stored and the indicator is switched off.
    if (companion) Int(self, GameInterfaceManager_mi_CompanionMode) = CompanionMode(companion);
    else AI_EvalFunc_GFXFlagsSet_C(manager, Int(self, GameInterfaceManager_mi_CompanionFx), 0, 0);
    const bool now = immediate != 0;
    UpdateLifeBar(manager, self, now);
    if (h.gauges != 0) {
        UpdateEffectGauge(manager, self, h);
        UpdateTankSlots(manager, self);
        UpdateTankFill(manager, self, now);
        UpdateTankProgress(manager, self);
        UpdatePowerFill(manager, self, now);
        UpdatePowerSlots(manager, self);
    } else {
        // The life bar is updated above in either case and does not depend on the gauges being
        // allowed.
        GameInterfaceManager_fn_HideGauges(manager);
    }
}

void GameInterfaceManager_fn_StartFadeIn(OBJ_tdst_GameObject* manager, float duration) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    // A fade that is already running is left alone, so repeated calls cannot hold it at its
    // beginning.
    if (!self || Float(self, GameInterfaceManager_mf_FadeInStart) >= 0.0f) return;
    Float(self, GameInterfaceManager_mf_FadeInStart) = AI_EvalFunc_TIMEGet_C();
    // The length stays stored after the fade and also serves the fade that the main track begins
    // by itself.
    Float(self, GameInterfaceManager_mf_FadeInLength) = duration;
}

// Answers 1 only with no deactivate pending and the reactivate track not on track 2. The half
// second of waiting therefore still counts as inactive.
void GameInterfaceManager_fn_bIsActive(OBJ_tdst_GameObject* manager, int32_t* out) {
    AI_ProcedureContext context(manager);
    Refresh();
    *out = 0;
    AI_Instance* self = Self(manager);
    if (!self || Int(self, GameInterfaceManager_mi_DeactivateCount) != 0) return;
    // When the function cannot be found, the count alone decides.
    AI_Function* again = Function(kRefReactivate);
    *out = again && AI_EvalFunc_AITrackGet_C(2) == again ? 0 : 1;
}

void GameInterfaceManager_fn_fApproach(OBJ_tdst_GameObject*, float* out, float value, float target, float step) {
    *out = Approach(value, target, step);
}

// Works out one opacity for host and indicator. A running fade-in gives the first value; then
// hidden forces 0, a forced or changed state forces 1, and an open show window sets its own,
// tested in that order.
void GameInterfaceManager_fn_UpdateVisibility(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self) return;
    float a = 0.0f;
    float& fade = Float(self, GameInterfaceManager_mf_FadeInStart);
    const float now = AI_EvalFunc_TIMEGet_C();
    if (fade >= 0.0f) {
        const float length = Float(self, GameInterfaceManager_mf_FadeInLength);
        if (AI_EvalFunc_TIMEElapsed_C(fade, length)) {
            a = 1.0f;
            fade = -1.0f;
            // The finished fade opens a 2 s window, unless one is open, so the overlay does not
            // vanish on the next pass.
            if (Float(self, GameInterfaceManager_mf_ShowStart) < 0.0f) OpenShowWindow(self, 2.0f);
        } else {
            // The opacity is the share of the length that has passed: 1 s into a 4 s fade gives
            // 0.25. A length of 0 would divide by zero and counts as done.
            a = length > 0.0f ? (now - fade) / length : 1.0f;
        }
    }
    int32_t active = 0;
    GameInterfaceManager_fn_bIsActive(manager, &active);
    const int32_t* option = CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], GameState_mi_DebugOption2);
    // A missing option word does not hide the overlay; only one that reads 0 does.
    const bool hidden = Int(self, GameInterfaceManager_mi_Suppression) == 1 || active == 0 || (option && *option == 0);
    // Read after the fade part, so a window opened there already counts in this pass.
    const float show_start = Float(self, GameInterfaceManager_mf_ShowStart);
    const float show_length = Float(self, GameInterfaceManager_mf_ShowLength);
    if (hidden) {
        a = 0.0f;
        ClearShowWindow(self);
    } else if (Int(self, GameInterfaceManager_mb_ForceShown) || Int(self, GameInterfaceManager_mb_Changed)) {
        a = 1.0f;
        // Windows are dropped while something changes. The main track opens the one that matters
        // on the first quiet pass.
        ClearShowWindow(self);
    } else if (show_start >= 0.0f && show_length > 0.0f) {
        const float out = Float(self, GameInterfaceManager_mf_FadeOutLength);
        // The end of the fade-out is tested before the end of the window, as both are true by
        // then. With start 10, length 2 and fade-out 1, the overlay is full until 12, at 0.75 at
        // 12.25 and gone at 13. Without a fade-out length the window closes at once.
        if (!(out > 0.0f) || AI_EvalFunc_TIMEElapsed_C(show_start + show_length, out)) {
            a = 0.0f;
            ClearShowWindow(self);
        } else if (AI_EvalFunc_TIMEElapsed_C(show_start, show_length)) {
            a = 1.0f - (now - show_start - show_length) / out;
        } else {
            a = 1.0f;
        }
    }
    AI_EvalFunc_GFXFloatParamSet_C(manager, Host(self), kOverlayOpacity, a);
    AI_EvalFunc_GFXFloatParamSet_C(manager, Int(self, GameInterfaceManager_mi_CompanionFx), kIndicatorOpacity, a);
    // A fully transparent host is switched off instead of being drawn at opacity 0.
    AI_EvalFunc_GFXFlagsSet_C(manager, Host(self), 0, a > 0.0f ? 1 : 0);
    // Seen for the first time, so later rises of the effect gauge open a window instead of
    // starting a fade.
    if (a > 0.0f && Int(self, GameInterfaceManager_mi_Suppression) == 2) Int(self, GameInterfaceManager_mi_Suppression) = 0;
}

// Hides every overlay element except the life bar. The main track calls it when the gauges are
// switched off, and the refresh repeats it while they stay off.
void GameInterfaceManager_fn_HideGauges(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    for (int32_t e : {kGauge, kFrame, kTankIcon, kPowerMarker, kHalfCell}) Show(manager, self, e, false);
    for (int32_t i = 0; i < kSlots; ++i) {
        Show(manager, self, kTankSlot + i, false);
        Show(manager, self, kTankFill + i, false);
        Show(manager, self, kPowerCell + i, false);
    }
}

// Restarts the gauge, frame, tanks and cells but shows nothing by itself. The refresh later in the
// same main pass makes the right ones visible.
void GameInterfaceManager_fn_RestartGauges(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    Restart(manager, self, kGauge);
    Restart(manager, self, kFrame);
    for (int32_t i = 0; i < kSlots; ++i) {
        Restart(manager, self, kTankSlot + i);
        Restart(manager, self, kTankFill + i);
        Restart(manager, self, kPowerCell + i);
    }
}
