#pragma once
// The sub-records that the object code allocates, frees, copies and loads:
// visual, hierarchy link, attached matrices, sound parameters, and the
// channel blocks of animation layers.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

struct ANI_tdst_Layer;

// A zeroed visual record with the default visual flags; reference flags as
// given.
OBJ_tdst_Visual* OBJ_CreateVisualRecord(uint32_t ref_flags);
// Frees a visual record at once: particle instance, graphic object and
// material references, the graphics parts, the record.
void OBJ_FreeVisualRecord(OBJ_tdst_Visual* visual);
// A new word array of n + 1 words (n first) copied from `words`, or null for
// n = 0.
uint32_t* OBJ_DuplicateWordArray(const uint32_t* array);

OBJ_tdst_HierarchyLink* OBJ_CreateHierarchyLink();
// An attached-matrix record of `count` zeroed entries (object links or
// identity matrices).
OBJ_tdst_AttachedMatrices* OBJ_CreateAttachedMatrices(uint32_t count, bool object_links);
void OBJ_FreeAttachedMatrices(OBJ_tdst_AttachedMatrices* record);
size_t OBJ_AttachedEntrySize(bool object_links);

// Sound parameters: {-1, 0, 0, -1.0, -1.0, 0}.
void OBJ_CreateSoundParams(OBJ_tdst_SoundParams** dst);
// Loads a sound block from at most `size` bytes (created when missing);
// returns the bytes used, or -1 when the block does not fit.
int32_t OBJ_LoadSoundParams(OBJ_tdst_SoundParams** dst, const uint8_t* block, uint32_t size);
void OBJ_CopySoundParams(const OBJ_tdst_SoundParams* source, OBJ_tdst_SoundParams** dst);

// Gives a layer a channel block of eight channels (a missing block is made)
// or one; with release, the event-track data of the dropped channels is
// released too. Asking one channel of a layer without block changes nothing.
void ANI_SetLayerChannelCount(ANI_tdst_Layer* layer, bool eight, bool release_tracks);
