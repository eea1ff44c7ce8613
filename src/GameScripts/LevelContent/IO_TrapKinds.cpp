/*
 * Supplies the steps of the trap cycle that differ between kinds, each picked by the kind number
 * kept in the running trap's variables. The set-up track builds weapons and props and settles the
 * resting state. For the sliding kinds, the strike set-up records the home position and aims the
 * slide outwards; the end-of-strike test then moves the trap each time it is asked, so it has to
 * be polled frame by frame. Templates, burst generators, the player and the Global are found
 * through one cache of keys, refreshed before it is read.
 */
#include "GameScripts/LevelContent/IO_TrapKinds.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

constexpr uint32_t kPlayerKey = 0xCC000431u;
// Visual flag calls take the bits to set first and the bits to clear second: (kHidden, 0) hides a
// prop and (0, kHidden) shows it.
constexpr uint32_t kHidden = 0x40000u;
constexpr uint32_t kSoundEvents = 15;  // modifier type

// Indexes into kRefs and the cached values, so both lists must keep the same order. The array's
// size is fixed by kRefCount: an enumerator added without its key shifts the later ones and leaves
// a zeroed entry at the end, with no compile error.
enum : int {
    kPlayer,
    kGlobal,
    kWeapon3A,
    kWeapon3B,
    kWeapon6,
    kWeapon12,
    kWeapon8,
    kWeapon4,
    kProp5A,
    kProp5B,
    kProp5C,
    kProp9,
    kArm1A,
    kArm1B,
    kArm8,
    kBurst3A,
    kBurst3B,
    kBurst6Near,
    kBurst6Far,
    kBurst4,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kPlayerKey},  {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_GameObject, 0x32001D1Eu}, {AI_REF_GameObject, 0x32001D17u},
    {AI_REF_GameObject, 0x32001D1Bu}, {AI_REF_GameObject, 0x3200317Eu},
    {AI_REF_GameObject, 0x32001D26u}, {AI_REF_GameObject, 0x32001D29u},
    {AI_REF_GameObject, 0x87004B5Du}, {AI_REF_GameObject, 0x87004B61u},
    {AI_REF_GameObject, 0x87004B68u}, {AI_REF_GameObject, 0x87004B6Bu},
    {AI_REF_GameObject, 0x87004B6Du}, {AI_REF_GameObject, 0x87004B6Fu},
    {AI_REF_GameObject, 0x87004B71u}, {AI_REF_GameObject, 0x870050E2u},
    {AI_REF_GameObject, 0x870050E4u}, {AI_REF_GameObject, 0x870050E8u},
    {AI_REF_GameObject, 0x870050EBu}, {AI_REF_GameObject, 0x87004B73u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cache on every call, so callers need no refresh of their own. The answer may be
// null, and the callers here test for it.
OBJ_tdst_GameObject* Cached(int which) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[which]);
}

int32_t Kind() { return Int(IO_Traps_mi_Kind); }

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Vertical part of the cross product: positive when b lies counter-clockwise of a as seen from +Z.
// For a = (0, -1) and b = (1, 0) it is 0 * 0 - (-1) * 1 = 1.
float CrossZ(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.y - a.y * b.x; }
MATH_tdst_Vector AxisX(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(o, &x);
    return x;
}
// Turns a local vector into a world offset. The object's position is not in it, so callers that
// want a place add one themselves.
MATH_tdst_Vector ToWorld(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& local) {
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(o, &local, &world);
    return world;
}

// The eight low flag bits change together: the first mask is set, the second cleared.
void Collision(OBJ_tdst_GameObject* me, bool on) { AI_EvalFunc_COLCobFlagsSet_C(me, on ? 255 : 0, on ? 0 : 255); }

// The position is a world place when nothing is followed, and an offset from the followed object
// otherwise, as kinds 4 and 6 use it. A generator that is not alive drops the burst without a
// report.
void Burst(int generator, const MATH_tdst_Vector& at, const MATH_tdst_Vector& x, const MATH_tdst_Vector& y,
           const MATH_tdst_Vector& z, OBJ_tdst_GameObject* follow = nullptr) {
    if (OBJ_tdst_GameObject* g = Cached(generator)) AI_EvalFunc_OBJVisualEntryAdd_C(g, &at, &x, &y, &z, follow);
}

constexpr MATH_tdst_Vector kI{1.0f, 0.0f, 0.0f}, kJ{0.0f, 1.0f, 0.0f}, kK{0.0f, 0.0f, 1.0f};
// The placement of the arming bursts.
constexpr MATH_tdst_Vector kArmY{0.0f, 0.0f, -1.0f}, kArmZ{0.0f, 1.0f, 0.0f};

// Makes the weapon on the bone of the channel unless its slot holds one.
void AttachWeapon(OBJ_tdst_GameObject* me, int32_t offset, int32_t channel, int template_ref) {
    if (AI_pst_LiveObject(Ref(offset))) return;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, channel);
    if (!bone) {
        AI_DiagError("Invalid WEAPON CHANNEL to attach the weapon to");
        return;
    }
    OBJ_tdst_GameObject* model = Cached(template_ref);
    if (!model) {
        AI_DiagError("Invalid Weapon Template");
        return;
    }
    // The copy starts at the bone's place and takes over its Z axis and sight before it becomes
    // the bone's child, so it begins in a matching pose.
    const MATH_tdst_Vector at = Position(bone);
    OBJ_tdst_GameObject* weapon = AI_EvalFunc_OBJCreateCopy_C(model, &at, me);
    if (!weapon) return;
    AI_EvalFunc_OBJWorldReset_C(weapon);
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(bone, &z);
    const MATH_tdst_Vector sight = Sight(bone);
    AI_EvalFunc_OBJBankingSightSet_C(weapon, &z, &sight);
    AI_EvalFunc_OBJFatherSet_C(weapon, bone);
    AI_EvalFunc_COLZDEActiveSet_C(weapon, 0, 8);
    AI_EvalFunc_COLZDEValueSet_C(weapon, 3, 8);
    // Filled in last: when the bone, template or copy is missing, the slot stays as it was and
    // another call may try again.
    Ref(offset) = RefOf(weapon);
}

// Copies the template at the trap's position, makes the copy a child and leaves it hidden until
// ShowProps. A live object in the slot ends the call, so repeating the set-up makes no duplicates.
void MakeProp(OBJ_tdst_GameObject* me, int32_t offset, int template_ref) {
    if (AI_pst_LiveObject(Ref(offset))) return;
    OBJ_tdst_GameObject* model = Cached(template_ref);
    if (!model) return;
    const MATH_tdst_Vector at = Position(me);
    OBJ_tdst_GameObject* prop = AI_EvalFunc_OBJCreateCopy_C(model, &at, me);
    if (!prop) return;
    AI_EvalFunc_OBJWorldReset_C(prop);
    AI_EvalFunc_OBJFatherSet_C(prop, me);
    AI_EvalFunc_OBJGraphicObjectRecreate_C(prop);
    // The kind is read here, so it must be settled before props are made. Kind 9's prop gets its X
    // and Y axes exchanged; kind 5's keep the plain axes.
    if (Kind() == 9)
        AI_EvalFunc_OBJSetMatrix_C(prop, &at, &kJ, &kI, &kK);
    else
        AI_EvalFunc_OBJSetMatrix_C(prop, &at, &kI, &kJ, &kK);
    AI_EvalFunc_OBJVisualFlagsSet_C(prop, kHidden, 0);
    Ref(offset) = RefOf(prop);
}

// The props of kinds 5 and 9.
void ShowProps(bool shown) {
    const int32_t offsets[3] = {IO_Traps_mo_Prop0, IO_Traps_mo_Prop1, IO_Traps_mo_Prop2};
    // For kinds other than 5 and 9 the count is 0 and the loop does nothing.
    const int count = Kind() == 5 ? 3 : Kind() == 9 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* prop = AI_pst_LiveObject(Ref(offsets[i]));
        if (!prop) continue;
        // Kind 5 props also get bit 64 when shown; hiding sets kHidden and leaves that bit as it
        // is.
        if (!shown)
            AI_EvalFunc_OBJVisualFlagsSet_C(prop, kHidden, 0);
        else if (Kind() == 5)
            AI_EvalFunc_OBJVisualFlagsSet_C(prop, 64, kHidden);
        else
            AI_EvalFunc_OBJVisualFlagsSet_C(prop, 0, kHidden);
    }
}

// Writes both variables so that they agree after a switch made from here. IO_TrapKinds_Silence
// alone leaves them untouched.
void SilenceAll(OBJ_tdst_GameObject* me, int32_t silenced) {
    IO_TrapKinds_Silence(me, silenced);
    Int(IO_Traps_mi_Silenced) = silenced;
    Int(IO_Traps_mi_SilencedApplied) = silenced;
}

// Moves the offset towards the target by speed times frame time. The clamp makes it land on the
// target exactly, which bStrikeOver relies on when it compares the two: from 2.8 towards 3 with a
// step of 0.6, fmin(3.4, 3) gives 3. The speed must be above 0 for the slide to arrive.
void SlideStep(OBJ_tdst_GameObject* me) {
    float& offset = Float(IO_Traps_mf_SlideOffset);
    const float target = Float(IO_Traps_mf_SlideTarget);
    if (offset != target) {
        const float step = AI_EvalFunc_TIMEFrameGet_C() * Float(IO_Traps_mf_SlideSpeed);
        offset = target > offset ? std::fmin(offset + step, target) : std::fmax(offset - step, target);
    }
    // Built from home and the full offset rather than added to the last position, so rounding does
    // not pile up. The trap itself is not moved here; bStrikeOver does that.
    Vec(IO_Traps_mv_Slide) = Add(Vec(IO_Traps_mv_Home), ToWorld(me, {0.0f, -offset, 0.0f}));
}

// Puts the trap back at once, without sliding. mv_Home must have been recorded by StrikeSetup
// first.
void SlideHome(OBJ_tdst_GameObject* me) {
    Float(IO_Traps_mf_SlideOffset) = 0.0f;
    Float(IO_Traps_mf_SlideTarget) = 0.0f;
    const MATH_tdst_Vector home = Vec(IO_Traps_mv_Home);
    Vec(IO_Traps_mv_Slide) = home;
    AI_EvalFunc_OBJPosSet_C(me, &home);
}

}  // namespace

// Kinds not listed give 0. That includes 12 until the set-up has turned it into 6.
float IO_TrapKinds_fDamage(int32_t kind) {
    switch (kind) {
        case 1: return 30.0f;
        case 3: return 40.0f;
        case 4: return 50.0f;
        case 5: return 20.0f;
        case 6: return 75.0f;
        case 8: return 50.0f;
        case 9: return 30.0f;
        default: return 0.0f;
    }
}

// Squared, so it compares with a squared distance without taking a root: 4 stands for 2 units, 9
// for 3, 16 for 4 and the default 100 for 10.
float IO_TrapKinds_fReach2(int32_t kind) {
    switch (kind) {
        case 1:
        case 9: return 4.0f;
        case 5: return 9.0f;
        case 8: return 16.0f;
        default: return 100.0f;
    }
}

// Vector1 is the place of the hit and Vector2 its direction; without a hitter the trap itself is
// used. f_Value1 is left to the caller except for kinds without a case, where it is zeroed along
// with both vectors.
void IO_TrapKinds_HurtVectors(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* hitter, AI_Message* m) {
    if (!hitter) hitter = me;
    switch (Kind()) {
        case 1:
        case 8:
        case 9:
            m->st_Vector1 = Position(me);
            m->st_Vector2 = Sight(me);
            break;
        case 3: {
            m->st_Vector1 = Position(hitter);
            const MATH_tdst_Vector x = AxisX(me);
            // The weapon in the first slot hits along the trap's X axis, any other hitter the
            // opposite way.
            m->st_Vector2 = RefOf(hitter) == Ref(IO_Traps_mo_Weapons) ? x : Scale(x, -1.0f);
            break;
        }
        case 4: {
            m->st_Vector1 = Position(hitter);
            const MATH_tdst_Vector x = AxisX(hitter);
            // The direction flips past the middle of the animation: of 40 frames, frame 20 still
            // gives +X and frame 25 gives -X.
            const float half = 0.5f * static_cast<float>(AI_EvalFunc_ANIFrameCountGet_C(me, 0));
            m->st_Vector2 = AI_EvalFunc_ANIFrameGet_C(me, 0) > half ? Scale(x, -1.0f) : x;
            break;
        }
        case 5:
            m->st_Vector1 = Position(hitter);
            m->st_Vector2 = Sight(hitter);
            break;
        case 6:
            m->st_Vector1 = Position(hitter);
            m->st_Vector2 = AxisX(hitter);
            // Taken from the flags SideTest left: 1 when side A is chosen, otherwise 2.
            Int(IO_Traps_mi_SideCode) = Int(IO_Traps_mi_SideA) ? 1 : 2;
            break;
        default:
            m->st_Vector1 = {0.0f, 0.0f, 0.0f};
            m->st_Vector2 = {0.0f, 0.0f, 0.0f};
            m->f_Value1 = 0.0f;
            break;
    }
}

// The squared distance is tested first (9 means 3 units), which spares the zone query while the
// player is far off.
bool IO_TrapKinds_bProximity(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* player = Cached(kPlayer);
    if (!player) return false;
    const MATH_tdst_Vector d = Sub(Position(player), Position(me));
    if (!(Dot(d, d) < 9.0f)) return false;
    uint32_t found[4] = {};
    if (AI_EvalFunc_COLObjectsCollect_C(me, found, 2, 2, 0x3, 0, 1) <= 0) return false;
    // Raised before the hero's state and life are looked at, so the flag can be set although the
    // answer is false. The cached value is read directly, relying on the refresh made by Cached
    // above.
    if (AI_Instance* global = CachedInstance(g_refs.aul_Values[kGlobal]))
        aivars::Int(global, Global_mi_FrameFlag) = 1;
    AI_Instance* hero = VarsOf(player);
    // The hero's variables must reach past the behaviour state before it is read.
    if (!hero || !AI_b_InstanceHasBlock(hero, Tarvo_mi_BehaviourState + 4)) return false;
    // Refuses a single combination: behaviour state 3 with a move class other than 2.
    if (!(aivars::Int(hero, Tarvo_mi_MoveClass) == 2 || aivars::Int(hero, Tarvo_mi_BehaviourState) != 3)) return false;
    int32_t life = 0;
    Tarvo_fn_iGetLife(player, &life);
    return life > 0;
}

void IO_TrapKinds_Silence(OBJ_tdst_GameObject* me, int32_t silenced) {
    AI_EvalFunc_MDFFlagSet_C(me, kSoundEvents, -1, silenced ? 1 : 0);
}

void IO_TrapKinds_ArmingEffect(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector here = Position(me);
    switch (Kind()) {
        case 1:
            Burst(kArm1A, here, kI, kArmY, kArmZ);
            Burst(kArm1B, here, kI, kArmY, kArmZ);
            break;
        // Kind 4 has no burst; its zones already go to 1 at the arming.
        case 4: IO_Traps_fn_SetZones(me, 1); break;
        case 8: Burst(kArm8, here, kI, kArmY, kArmZ); break;
        default: break;
    }
}

// The BladeWall picks its side here and again in StrikeSetup, so an activator who moved in between
// is followed. Kind 5 has its props shown here alone, while kind 9 repeats it in StrikeSetup.
void IO_TrapKinds_StartStep(OBJ_tdst_GameObject* me) {
    const int32_t kind = Kind();
    if (kind == IO_Traps_C_Kind_BladeWall) IO_TrapKinds_SideTest(me);
    if (kind == 5 || kind == 9) ShowProps(true);
}

void IO_TrapKinds_StrikeSetup(OBJ_tdst_GameObject* me) {
    Float(IO_Traps_mf_SlideTarget) = 0.0f;
    Float(IO_Traps_mf_SlideOffset) = 0.0f;
    Float(IO_Traps_mf_SlideTarget) = Float(IO_Traps_mf_Travel);
    // Home is wherever the trap stands now, so calling this in the middle of a slide would shift
    // the whole path.
    Vec(IO_Traps_mv_Home) = Position(me);
    Vec(IO_Traps_mv_Sight) = Sight(me);
    Vec(IO_Traps_mv_Slide) = Vec(IO_Traps_mv_Home);
    switch (Kind()) {
        // Kind 1 returns before the zones are switched; bStrikeOver times its strike from this
        // stamp.
        case 1: Float(IO_Traps_mf_StrikeStart) = Now(); return;
        case 3: Int(IO_Traps_mi_HurtParam) = 1; break;
        case 4: break;
        case 5:
            SilenceAll(me, 0);
            Collision(me, true);
            break;
        case 6: IO_TrapKinds_SideTest(me); break;
        case 8: Collision(me, true); break;
        case 9:
            SilenceAll(me, 0);
            ShowProps(true);
            break;
        default: return;
    }
    IO_Traps_fn_SetZones(me, 1);
}

// More than a question for kinds 5, 8 and 9: each call moves the trap by one frame's step, so ask
// once per frame.
bool IO_TrapKinds_bStrikeOver(OBJ_tdst_GameObject* me) {
    switch (Kind()) {
        case 1:
            // Ends when the proximity test fails or after half a second, whichever comes first.
            return !IO_TrapKinds_bProximity(me) || AI_EvalFunc_TIMEElapsed_C(Float(IO_Traps_mf_StrikeStart), 0.5f);
        case 3:
        case 4:
        case 6: return false;
        case 5:
        case 8:
        case 9: {
            SlideStep(me);
            const MATH_tdst_Vector at = Vec(IO_Traps_mv_Slide);
            AI_EvalFunc_OBJPosSet_C(me, &at);
            float& target = Float(IO_Traps_mf_SlideTarget);
            // With a travel of 3 the target is 3 going out, then 0 coming back. At 0 a requested
            // stop ends the strike; otherwise the target becomes 3 again and the trap keeps going
            // to and fro. A stop is thus honoured at home, not half way.
            if (Float(IO_Traps_mf_SlideOffset) != target) return false;
            if (target > 0.0f) {
                target = 0.0f;
                return false;
            }
            if (Int(IO_Traps_mi_StopAsked)) return true;
            target = Float(IO_Traps_mf_Travel);
            return false;
        }
        default: return true;
    }
}

// Takes back the sound and collision that StrikeSetup gave kinds 5, 8 and 9. Position and props
// are left to StopStep.
void IO_TrapKinds_ResetStep(OBJ_tdst_GameObject* me) {
    switch (Kind()) {
        case 5:
            SilenceAll(me, 1);
            Collision(me, false);
            break;
        case 9: SilenceAll(me, 1); break;
        case 8: Collision(me, false); break;
        case 4: IO_Traps_fn_SetZones(me, 1); break;
        default: break;
    }
}

// For kinds 5 and 9 the props vanish and the trap jumps home, whatever point the slide had
// reached.
void IO_TrapKinds_StopStep(OBJ_tdst_GameObject* me) {
    const int32_t kind = Kind();
    if (kind != 5 && kind != 9) return;
    ShowProps(false);
    SlideHome(me);
}

void IO_TrapKinds_Burst(OBJ_tdst_GameObject* me, int32_t parameter) {
    switch (Kind()) {
        case 3: {
            // A world position two units ahead along the sight, as these bursts follow nothing.
            const MATH_tdst_Vector at = Add(Position(me), Scale(Sight(me), 2.0f));
            Burst(kBurst3A, at, kI, kJ, kK);
            Burst(kBurst3B, at, kI, kJ, kK);
            break;
        }
        case 4:
            if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 20))
                Burst(kBurst4, ToWorld(bone, {0.0f, 2.5f, 6.0f}), kI, kJ, kK, bone);
            break;
        case 6:
            // Parameter 1 picks bone 10 and any other value bone 20, the two channels the weapons
            // hang on.
            if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, parameter == 1 ? 10 : 20)) {
                const MATH_tdst_Vector sight = Sight(bone);
                // Offsets without a position, because the bursts follow the bone: 2 and 0.5 units
                // against its sight.
                Burst(kBurst6Far, Scale(sight, -2.0f), kI, kJ, kK, bone);
                Burst(kBurst6Near, Scale(sight, -0.5f), kI, kJ, kK, bone);
            }
            break;
        default: break;
    }
}

// Chooses a side from where the activator stands, with a neutral strip in the middle. Take a trap
// at the origin with sight (0, -1, 0) and X axis (1, 0, 0): CrossZ then has the sign of the
// activator's x. At x = 5 it is positive both from the trap and from the point 4 units along X,
// which gives side 2; x = -5 gives side 1; x = 3 or 0 gives neither.
void IO_TrapKinds_SideTest(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* activator = AI_MainActorObject(Ref(IO_Traps_mo_Activator));
    activator = activator ? AI_pst_LiveObject(RefOf(activator)) : nullptr;
    // Without an activator there is no position to read: the trap keeps the
    // side it chose last.
    if (!activator) {
        AI_DiagError("The Trigger Actor is invalid");
        return;
    }
    const MATH_tdst_Vector p = Position(activator), here = Position(me), sight = Sight(me);
    const float s = CrossZ(sight, Normalised(Sub(p, here)));
    int side = 0;
    if (s > 0.0f) {
        const MATH_tdst_Vector q = Add(here, ToWorld(me, {4.0f, 0.0f, 0.0f}));
        side = CrossZ(sight, Normalised(Sub(p, q))) > 0.0f ? 2 : 0;
    } else {
        const MATH_tdst_Vector q = Add(here, ToWorld(me, {-4.0f, 0.0f, 0.0f}));
        side = CrossZ(sight, Normalised(Sub(p, q))) <= 0.0f ? 1 : 0;
    }
    // Inside the strip the last choice stands.
    if (side == 0) return;
    // Reported when no side had been chosen before. The new choice is stored all the same, and
    // afterwards exactly one of the two flags is 1.
    if (!Int(IO_Traps_mi_SideA) && !Int(IO_Traps_mi_SideB)) AI_DiagError("Bad configuration used for the BladeWall");
    Int(IO_Traps_mi_SideB) = side == 2 ? 1 : 0;
    Int(IO_Traps_mi_SideA) = side == 1 ? 1 : 0;
}

int32_t IO_Traps_trk_KindSetup() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(IO_Traps_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_ProcedureRefresh(g_refs, g_stamp);
    // Counting from 0, the first two runs do nothing else and the set-up happens on the third.
    if (Int(IO_Traps_mi_Frames) < 2) {
        Int(IO_Traps_mi_Frames) += 1;
        return AI_C_CodeCompiledEnd;
    }
    // A reference into the trap's variables, so the write in the BladeWall case changes the kind
    // that the other steps read.
    int32_t& kind = Int(IO_Traps_mi_Kind);
    switch (kind) {
        case 1:
            Int(IO_Traps_mi_Subtype) = 2;
            AI_EvalFunc_COLZDEValueSet_C(me, 2, 8);
            AI_EvalFunc_COLZDEValueSet_C(me, 3, 8);
            break;
        case 2:
            Int(IO_Traps_mi_Subtype) = 2;
            AI_EvalFunc_COLZDEValueSet_C(me, 3, 8);
            break;
        case 3:
            Int(IO_Traps_mi_Subtype) = 5;
            AttachWeapon(me, IO_Traps_mo_Weapons, 10, kWeapon3A);
            AttachWeapon(me, IO_Traps_mo_Weapons + 8, 20, kWeapon3B);
            break;
        case 4:
            Int(IO_Traps_mi_Subtype) = 8;
            AttachWeapon(me, IO_Traps_mo_Weapons, 10, kWeapon4);
            break;
        case 5:
            Int(IO_Traps_mi_Subtype) = 6;
            // Kind 5 rests silent and without collision; StrikeSetup turns both on and ResetStep
            // turns them off again.
            SilenceAll(me, 1);
            AI_EvalFunc_COLZDEValueSet_C(me, 2, 8);
            AI_EvalFunc_COLZDEValueSet_C(me, 3, 8);
            Collision(me, false);
            MakeProp(me, IO_Traps_mo_Prop0, kProp5A);
            MakeProp(me, IO_Traps_mo_Prop1, kProp5B);
            MakeProp(me, IO_Traps_mo_Prop2, kProp5C);
            break;
        case 6:
        case 12: {
            Int(IO_Traps_mi_Subtype) = 4;
            // A trap that starts active gets the player as its activator, which gives SideTest a
            // position to read.
            if (Int(IO_Traps_mi_StartActive)) Ref(IO_Traps_mo_Activator) = g_refs.aul_Values[kPlayer];
            // Kind 12 differs in its weapon template alone, which has to be picked before the kind
            // is overwritten with 6.
            const int weapon = kind == 12 ? kWeapon12 : kWeapon6;
            AttachWeapon(me, IO_Traps_mo_Weapons, 10, weapon);
            AttachWeapon(me, IO_Traps_mo_Weapons + 8, 20, weapon);
            kind = IO_Traps_C_Kind_BladeWall;
            break;
        }
        case 8:
            Int(IO_Traps_mi_Subtype) = 3;
            AttachWeapon(me, IO_Traps_mo_Weapons, 10, kWeapon8);
            Collision(me, false);
            break;
        case 9:
            Int(IO_Traps_mi_Subtype) = 11;
            AI_EvalFunc_COLZDEValueSet_C(me, 3, 8);
            MakeProp(me, IO_Traps_mo_Prop0, kProp9);
            break;
        default: break;
    }
    IO_Traps_fn_SetZones(me, 0);
    // Stops track 4 once the set-up is done. The early returns above skip this, which leaves the
    // track running for the next count.
    AI_EvalFunc_AITrackClear_C(4);
    return AI_C_CodeCompiledEnd;
}
