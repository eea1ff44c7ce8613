#pragma once
// What the companion's compiled units share: typed access to her variables
// (the kit's), the objects, models and functions she binds by key, the
// order objects, grid questions that never stop the game, and small vector
// sums. Main thread only.

#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace nalith {

using aivars::Elem;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Vec;
using enemybrain::AngleAboutZ;
using enemybrain::Dot;
using enemybrain::Horizontal;
using enemybrain::IsNull;
using enemybrain::Length;
using enemybrain::Normalised;
using enemybrain::Now;
using enemybrain::Position;
using enemybrain::RefOf;
using enemybrain::Scale;
using enemybrain::Sight;
using enemybrain::Sub;

inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// `from` turned towards `to` by the fraction t of the angle between them,
// about their common normal (the vertical when they are opposite); the
// length of `from` is kept. Never a NaN from null vectors.
MATH_tdst_Vector TurnTowards(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float t);
// v turned about the vertical by the angle.
MATH_tdst_Vector TurnAboutZ(const MATH_tdst_Vector& v, float angle);
inline bool Equal(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return AI_VecEqual(&a, &b) != 0; }
// The none vector marks a position or direction left as it is.
constexpr MATH_tdst_Vector kNone{100000.0f, 100000.0f, 100000.0f};
inline bool IsNone(const MATH_tdst_Vector& v) { return Equal(v, kNone); }
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

// The running instance is hers: a block of her layout's size.
bool Mine();
// An object's instance when it carries her layout's block; null otherwise.
AI_Instance* HerVars(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ bound keys
// Refreshed on a world load, whoever asks first.
OBJ_tdst_GameObject* Player();
OBJ_tdst_GameObject* Camera();
OBJ_tdst_GameObject* GameState();
OBJ_tdst_GameObject* Global();
OBJ_tdst_GameObject* ActorManager();
OBJ_tdst_GameObject* SectorManager();
OBJ_tdst_GameObject* Director();
OBJ_tdst_GameObject* MissileTemplate();
OBJ_tdst_GameObject* Registry();
// The marker object her climbing and combat code moves to points of interest.
OBJ_tdst_GameObject* Marker();
// The two fixed objects a restore on one map sends her to.
OBJ_tdst_GameObject* RestoreFaceObject();
OBJ_tdst_GameObject* RestoreGoObject();
// The sound event of her shot (bound word).
uint32_t ShotSound();
// Global's running-cinematic count is above 0.
bool CinematicRunning();
void MoveMarker(const MATH_tdst_Vector& p);
// An int of GameState's variables (0 without GameState).
int32_t GameStateInt(int32_t offset);
// The function of her model bound to the key; null when her model has none.
AI_Function* Function(uint32_t key);
// The object's model is the one bound to the key.
bool ModelIs(const OBJ_tdst_GameObject* o, uint32_t model_key);
// An object she accepts as interaction: of one of the three interaction
// models, or with extended flag bit 2 (value 4).
bool IsInteraction(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ order objects
// The order object of slot i when it still resolves and carries the order
// layout; else null (a slot that fails counts as empty, reported once).
AI_Instance* OrderOf(int32_t slot);
// The current order's instance, null without one.
AI_Instance* CurrentOrder();

// ------------------------------------------------------------------ grid
bool HasGrids();
bool OnGrid(const MATH_tdst_Vector& p);
// The cell's value; 0 where there is no grid under the point.
int32_t CellAt(const MATH_tdst_Vector& p);
// The point moved to its cell's centre (unchanged off the grids).
MATH_tdst_Vector CellCentre(const MATH_tdst_Vector& p);

// ------------------------------------------------------------------ her body
inline OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
int32_t Action();
void SetAction(int32_t action);
bool LayerEnded();
// Element i of her path.
MATH_tdst_Vector& PathPoint(int32_t i);
// Her track 2 (or another) runs the function of the key.
bool TrackRuns(int32_t track, uint32_t key);
// Puts the function of the key on a track (clears the track when her model
// lacks it).
void SetTrack(int32_t track, uint32_t key);
// Track 2 changes from within a track function running on it: the frame
// ends after it, the node word at -1.
void ChangeCurrentTrack(uint32_t key);
// The frame ends with the node word at -1.
int32_t EndFrame();
void SetSightBanking(const MATH_tdst_Vector& sight, const MATH_tdst_Vector& banking);
// Her talking face for the time, then a voice line of her bank on her.
void Say(int32_t line, int32_t mode, float delay, float face = 1.0f);
// A line of her bank said by the player.
void PlayerSays(int32_t line, int32_t mode, float delay);
// The object on one of her bones gets status flags 0x200000 and 0x400000
// set (on) or cleared.
void SetBoneObjectFlags(int32_t bone, bool on);

}  // namespace nalith
