#pragma once
// The hero's event messages (type 2): short commands that come at fixed
// moments of his actions and from other objects. Each id has one fixed
// effect: a weapon's hit zone or trail on or off, the sword in the hand or
// away, a limb or zone blend, the pad on or off, footstep and contact
// particles, a held object attached or destroyed, a walk to an object, an
// equipment state, life or time charges raised.

#include <cstdint>

struct AI_Message;
struct OBJ_tdst_GameObject;

// One event message; *handled 1 for the walk to an object (241) and for a
// footstep (218, 219) whose state branch ran, else 0. A message of another
// type is reported and handled by its id all the same.
void Tarvo_ProcessEventMessages(OBJ_tdst_GameObject* hero, int32_t* handled, const AI_Message* message);
