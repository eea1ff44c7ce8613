#pragma once
// What the steps of the gated channels (bases 2500, 2400, 2200 and the
// base-0 channel of entry 200) do again and again: orders to the companion,
// the registry's objects by id, the hero's heading, the Actor_Manager's
// group flags and messages that name the channel. Orders to a null
// companion do nothing, so a level without her never stops a step halfway.

#include <cstdint>

struct OBJ_tdst_GameObject;

void ChannelActs_Clear(OBJ_tdst_GameObject* companion);
void ChannelActs_GoTo(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
void ChannelActs_GoToAndFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
void ChannelActs_Interact(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
void ChannelActs_Follow(OBJ_tdst_GameObject* companion);
void ChannelActs_Combat(OBJ_tdst_GameObject* companion, int32_t on);
void ChannelActs_Reactions(OBJ_tdst_GameObject* companion, int32_t on);

// The object registered under id in the object registry; null for none.
OBJ_tdst_GameObject* ChannelActs_pst_Registered(int32_t id);
// The hero's speed along (x, y, z); 0 without a hero.
float ChannelActs_fHeading(OBJ_tdst_GameObject* hero, float x, float y, float z);
// Sets or clears a group flag of the Actor_Manager, when it is loaded.
void ChannelActs_SetGroupFlag(int32_t flag, int32_t on);
// A message of `type` whose sender and second object are the channel, to the
// object a reference word names (main-actor references resolved); none
// when it names nothing.
void ChannelActs_SendFromChannel(OBJ_tdst_GameObject* channel, uint32_t to, int32_t type);
// The same message to an object; none to null.
void ChannelActs_SendToObject(OBJ_tdst_GameObject* channel, OBJ_tdst_GameObject* to, int32_t type);
