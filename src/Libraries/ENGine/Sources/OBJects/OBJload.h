#pragma once
// The game object file (.gao), versions 0 to 10: the loader callback that
// builds an object from it and queues a reference for every sub-resource it
// names. A damaged file (a count or length that does not fit, a file that
// ends inside a field) is reported on the debugger output and gives null,
// with nothing queued. A block whose length only a subsystem that is not
// built yet could tell (modifier chain, a target link's data) ends the read
// there: the object keeps what was read before it.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

constexpr uint32_t OBJ_C_GaoMaxVersion = 10;

void* OBJ_ul_CallbackLoadGameObject(uint32_t locator);

// Parses a .gao held in memory; what the callback does once the file is read.
// The references it names are queued only when the parse succeeds.
OBJ_tdst_GameObject* OBJ_LoadGameObjectFromBuffer(const uint8_t* data, uint32_t length, uint32_t key);
