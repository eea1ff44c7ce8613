#pragma once
// Interim stand-in for the input manager's side of the profile: the input
// chunk is kept as its binding records and sensitivity, so that a profile
// written after a load holds the same input chunk. The input manager replaces
// these with InputManagerPC::SaveData, LoadData and GetBinding.

#include <cstdint>

struct ReadBuffer;
struct WriteBuffer;

// Appends the input chunk body held now (no bindings and sensitivity 0.44
// until a chunk was loaded).
void InputManagerPC_SaveData(WriteBuffer& buffer);
// Takes an input chunk body; a foreign version or a cut body falls back to
// the defaults with the input manager's messages.
void InputManagerPC_LoadData(ReadBuffer& buffer);
// The keyboard or mouse binding of an action's slot, from the held chunk.
bool InputManagerPC_GetBinding(uint8_t action, uint8_t slot, uint8_t& device, uint8_t& control);
// Back to no bindings and sensitivity 0.44.
void InputManagerPC_SetDefaultBindings();
