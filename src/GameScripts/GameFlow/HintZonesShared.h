#pragma once
// What the hint zones' tracks share: the running zone and the hint
// manager, the hero, the counts, posting and the track changes.

#include <cstdint>

#include "GameScripts/GameFlow/HintManager.h"
#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

namespace hintzone {

// The running zone's frame: the refreshed references and its variables.
struct Frame {
    OBJ_tdst_GameObject* me = nullptr;
    AI_Instance* self = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
    AI_Instance* hm = nullptr;  // the manager's variables; null without it
    OBJ_tdst_GameObject* player = nullptr;

    int32_t& Int(int32_t offset) const;
    float& Float(int32_t offset) const;
    // The manager's variable; a word of scratch without a manager.
    int32_t& ManagerInt(int32_t offset) const;
    // The hero's variable (0 without him).
    int32_t Hero(int32_t offset) const;
    // The hero's position lies inside the zone's bounding volume.
    bool Inside() const;
    // A manager predicate's answer (0 without a manager).
    int32_t Ask(void (*predicate)(OBJ_tdst_GameObject*, int32_t*)) const;
    bool Can(int32_t hint) const;
    // Posts the hint with the zone's text at `text`; or the manager's own
    // text when `managers_text` is set.
    void Post(int32_t hint, int32_t text, bool managers_text = false) const;
    // The hint the manager had requested in the previous frame.
    int32_t LastRequested() const;
    // Seconds since a time variable.
    float Since(int32_t offset) const;
    // Starts the timer (+0x0c, +0x4c) once; seconds since it started.
    float Timer() const;
    // Back to arming; or silent until the data starts a track again.
    void Leave() const;
    void End() const;
    // The game-state word (null without the game state).
    int32_t* State(int32_t offset) const;
    // Hero's pad number and button tests.
    int32_t Pad() const;
};

// The zone the running track belongs to; `ok` false when it has no zone
// variables (the track then does nothing).
Frame Begin(bool& ok);
int32_t Count(int32_t n);
void SetCount(int32_t n, int32_t value);
void LowerCount(int32_t n);
// The companion (main actor 1), null without one.
OBJ_tdst_GameObject* Companion();

}  // namespace hintzone
