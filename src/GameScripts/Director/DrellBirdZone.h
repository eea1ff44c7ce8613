#pragma once
// The bird attack zone: it keeps up to ten DrellBirds a spawner hands it,
// sends a limited number in to attack while the hero stands in one of its
// four trigger volumes and holds the others back, and hands birds back to
// their spawner when they leave or the zone is released or removed.
// Procedures take the zone's object first; main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// Function keys of its tracks.
constexpr uint32_t DrellBirdZone_C_Key_trk_InitCallback = 0x6c000168u;
constexpr uint32_t DrellBirdZone_C_Key_trk_Idle = 0x6c000169u;
constexpr uint32_t DrellBirdZone_C_Key_trk_Active = 0x6c000171u;
constexpr uint32_t DrellBirdZone_C_Key_trk_Waiting = 0x6c000172u;
constexpr uint32_t DrellBirdZone_C_Key_trk_Messages = 0x6c00017au;
constexpr uint32_t DrellBirdZone_C_Key_trk_OnRemove = 0x03089b38u;

int32_t DrellBirdZone_trk_InitCallback();
int32_t DrellBirdZone_trk_Idle();
int32_t DrellBirdZone_trk_Active();
int32_t DrellBirdZone_trk_Waiting();
int32_t DrellBirdZone_trk_Messages();
int32_t DrellBirdZone_trk_OnRemove();

// Orders the held birds in (550 with 1.0) up to the attack limit and the
// rest back (3.0); *out the number attacking.
void DrellBirdZone_fn_iSendChildrenIn(OBJ_tdst_GameObject* zone, int32_t* out);
// Every bird told to hold back; nobody attacks.
void DrellBirdZone_fn_HoldChildren(OBJ_tdst_GameObject* zone);
// *out 1 while the zone is enabled and the watched actor stands inside one
// of its trigger volumes.
void DrellBirdZone_fn_bIsHeroInside(OBJ_tdst_GameObject* zone, int32_t* out);
void DrellBirdZone_fn_HandleMessage(OBJ_tdst_GameObject* zone, const AI_Message* message);
// Every bird handed back (no descent); the zone holds none.
void DrellBirdZone_fn_ReleaseAll(OBJ_tdst_GameObject* zone);
// The bird leaves the zone's lists, its spawner is told, and a DrellBird
// forgets the zone and descends when `descent` is set; *out 1 when the zone
// held it.
void DrellBirdZone_fn_bRemoveChild(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* bird,
                                   int32_t descent);
// The birds' name for it: a bird lets go of the zone that holds it.
inline void fn_ReleaseBird(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* bird, int32_t descent) {
    DrellBirdZone_fn_bRemoveChild(zone, out, bird, descent);
}
