#pragma once
// What the DrellBird's compiled units share: its variables by offset in the
// running instance, the objects and functions it names by key (one cache,
// refreshed after every world load), the script clock, small vector sums
// and the hero's variables it reads. Only for the DrellBird's own files.

#include <cmath>
#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct AI_Function;

namespace drellbird {

using aivars::Elem;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Vec;

// Constants the bird names by key.
enum Key : int {
    kPlayer,
    kDirector,
    kActorManager,
    kVcrManager,
    kHitEffectA,
    kHitEffectB,
    kParryEffect,
    kRepulseSound,
    kBirdModel,
    kHandlerModel,
    kTrkPatrol,
    kTrkPerchIdle,
    kTrkFall,
    kTrkDying,
    kTrkMessages,
    kTrkChase,
    kTrkCharge,
    kTrkApproach,
    kTrkDestroy,
    kTrkPerchWait,
    kTrkStrike,
    kTrkFacePlayer,
    kTrkHurtEnd,
    kTrkRecover,
    kTrkStunned,
    kTrkDieAtAnimEnd,
    kTrkRecoverAtAnimEnd,
    kTrkRepulsed,
    kTrkDieAtAnimEnd2,
    kTrkAttackEnd,
    kTrkFading,
    kTrkLeaveRemains,
    kTrkCloseAttack,
    kTrkFollowPlayer,
    kTrkPerchLook,
    kTrkPerchNudge,
    kTrkPerchRepeat,
    kTrkPerchTurn,
    kKeyCount
};
// The cached word of a constant (refreshed when a world has loaded since).
uint32_t Cached(Key k);
OBJ_tdst_GameObject* CachedObject(Key k);
AI_Function* CachedFunction(Key k);
// True when the object's model is the one of the constant.
bool RunsModel(OBJ_tdst_GameObject* o, Key model);

// True when the running instance is a bird's (the bird's model, a block
// large enough); every procedure asks first and refreshes the cache.
bool Enter();

inline float Now() { return AI_EvalFunc_TIMEGet_C(); }
float FrameTime();

inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const MATH_tdst_Vector& a) { return std::sqrt(Dot(a, a)); }
inline bool IsNull(const MATH_tdst_Vector& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// The unit vector along a; a null or tiny vector gives null (never a NaN).
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a);
// a + (b - a) t.
inline MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    return Add(a, Scale(Sub(b, a), t));
}
// The signed angle about (0, 0, 1) that turns a onto b (0 without horizontal parts).
float AngleAboutZ(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o);
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o);

// The bird of the running instance.
OBJ_tdst_GameObject* Me();
OBJ_tdst_GameObject* Live(uint32_t reference);
uint32_t RefOf(const OBJ_tdst_GameObject* o);

// The hero and what the bird reads of him (-1 as behaviour state when he
// has no variables).
OBJ_tdst_GameObject* Player();
int32_t PlayerBehaviour();
bool PlayerBusy();  // behaviour state 7, 8, 9 or 15
OBJ_tdst_GameObject* PlayerSecondWeapon();

// Track 2 takes the function (cleared for none); the running track changes.
void SetTrack2(Key k);
void ChangeCurrent(Key k);
bool AnimEnded(OBJ_tdst_GameObject* o);
float Layer0Frame(OBJ_tdst_GameObject* o);
void SetAction(OBJ_tdst_GameObject* o, int32_t action);

// The bird put on the ground: a ray from 1 above it straight down `length`
// long; on a hit it stands on the hit point (true).
bool PutOnGround(OBJ_tdst_GameObject* o, float length);
// Raises the rewind lock for the seconds.
void RaiseRewindLock(float seconds);
// The dying bird leaves the combat director's list 1 and the registry's group 1.
void LeaveLists(OBJ_tdst_GameObject* o);

// Bank toward the turn from the previous velocity to the velocity (factor
// 10 or 20), smoothed into mf_BankAngle by `t`; the banking vector. With
// `unit_velocity` mv_Velocity is left normalised (the charge, strike and
// hover-point flights steer on from a unit vector).
MATH_tdst_Vector Bank(float gain, float t, bool unit_velocity);
// The sight blended toward the hero's horizontal direction by `t`.
MATH_tdst_Vector SightTowardPlayer(float t);

}  // namespace drellbird
