#pragma once
// What the boss drone's compiled units share: its variables, the keys it
// resolves (its own track functions, the managers, the blade templates, the
// player's model), the behaviour switch and the self events. Only for the
// drone's own units.

#include <cstdint>

#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"

struct AI_Function;
struct AI_Model;

namespace oskarnboss {

using enemybrain::Dot;
using enemybrain::Elem;
using enemybrain::Float;
using enemybrain::Horizontal;
using enemybrain::Int;
using enemybrain::IsNull;
using enemybrain::Length;
using enemybrain::Msg;
using enemybrain::Normalised;
using enemybrain::Now;
using enemybrain::Ref;
using enemybrain::RefOf;
using enemybrain::Scale;
using enemybrain::Sub;
using enemybrain::Vec;

inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
// The horizontal squared distance of two points.
inline float Dist2XY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dy * dy + dx * dx;
}
// a scaled to the length; a null vector stays null.
inline MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& a, float length) { return Scale(Normalised(a), length); }

// The running instance is a drone's (its block is large enough).
inline bool DroneVars() { return enemybrain::HasVarsOfSize(Oskarn_Boss_C_VarBufferSize); }
// The drone a track runs on, with its keys refreshed; null when the
// running instance is no drone's.
OBJ_tdst_GameObject* EnterTrack();
// The keys refreshed for a procedure (its context already set).
void Refresh();

// The drone's kept object references, followed safely (null when gone).
OBJ_tdst_GameObject* Kept(int32_t offset);

// One of the drone's own track functions by key; null when its model does
// not hold it.
AI_Function* TrackFunction(uint32_t key);
// The resolved managers and templates (null when the world has none).
OBJ_tdst_GameObject* ActorDirector();
OBJ_tdst_GameObject* ActorManager();
OBJ_tdst_GameObject* VcrManager();
OBJ_tdst_GameObject* BladeTemplate();
OBJ_tdst_GameObject* SecondBladeTemplate();
const AI_Model* PlayerModel();

// Track 3 takes the action track of the key with its first phase, and the
// behaviour becomes b.
void Switch(OBJ_tdst_GameObject* drone, int32_t behaviour, uint32_t key);
// The drone sends itself the event through its send buffer (ms_Event).
void SendSelf(OBJ_tdst_GameObject* drone, int32_t type, int32_t id);

// The phase of the running action track.
inline int32_t& Phase() { return Int(Oskarn_Boss_mi_ActionPhase); }
// The action layer has played to its end.
bool LayerEnded(OBJ_tdst_GameObject* drone);
// The blade's motion trails of layers 0 and 1.
void Trails(int32_t on);
// The squared horizontal distance to the target.
inline float TargetDist2() { return Dist2XY(Vec(Oskarn_Boss_mv_Pos), Vec(Oskarn_Boss_mv_TargetPos)); }
// Turning and facing toward the target; done.
bool TurnToTarget(OBJ_tdst_GameObject* drone, float factor);
bool FaceTarget(OBJ_tdst_GameObject* drone);
// The object a script reference names, main actors resolved.
inline OBJ_tdst_GameObject* Resolved(uint32_t reference) { return AI_pst_LiveObject(AI_MainActorResolve(reference)); }

}  // namespace oskarnboss
