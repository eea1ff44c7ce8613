#pragma once
// Wind sources and the engine's wind list. A source belongs to a WindField
// modifier and is reference-counted: the modifier holds one reference and
// every wind receiver place that holds the source one more, so a source that
// has left the list lives on while a receiver still reads it. The list holds
// the same pointers as the modifiers and takes no reference of its own.
// Main thread (and the loader thread while the main thread waits).

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;

struct WindSource {
    int32_t l_RefCount;
    OBJ_tdst_GameObject* pst_Owner;  // set at reinit
    MATH_tdst_Matrix st_InverseFrame;
    MATH_tdst_Vector st_Wind;
    MATH_tdst_Vector st_DirectionNoise;
    float f_HalfWidth, f_HalfDepth;
    float f_MinStrength, f_MaxStrength;
    float f_LevelRandomness, f_Bias, f_Jitter, f_StrengthFrequency;
    float f_NoiseAmplitude, f_NoiseFrequency;
};

using WindList = TAB_tdst_PTable;

// A new source with one reference: a copy of `source` (its count excepted)
// or the defaults.
WindSource* WindSource_Create(const WindSource* source);
void WindSource_AddRef(WindSource* s);
// Drops a reference; the record goes at 0.
void WindSource_Release(WindSource* s);
// The owner and its frame (the reinit).
void WindSource_Attach(WindSource* s, OBJ_tdst_GameObject* owner);
// The eleven words of a WindField block after its present word; returns 44.
uint32_t WindSource_Load(WindSource* s, const uint32_t* words);

// Recomputes the wind vector from the engine time: a gust curve between the
// minimum and maximum strength along the owner's Y axis, wandering by value
// noise. Nothing without an owner.
void WindSource_Update(WindSource* s);
// 1 when the centre of the object's volume lies in the source's box (on the
// plane and on the sides included) and no cob shelters it from the source.
// *distance (when given) becomes the object's height over the source plane.
int WindSource_Reaches(WindSource* s, OBJ_tdst_GameObject* o, float* distance);

// Noise of the gusts: a hash in [0, 1), its smoothed value in about [-1, 1],
// value noise between whole numbers, and the triangle-wave gust in [0, 1].
float NoiseHash01(int32_t n);
float SmoothNoise1D(int32_t n);
float ValueNoise1D(float x);
float GustCurve(float x, float bias, float jitter, float level_randomness);

struct MDF_tdst_Modifier;
// The WindField apply (display pass): WindSource_Update of its source.
void MDF_WindField_Apply(MDF_tdst_Modifier* m, void* target);

// Engine start and close.
void WindList_Init();
void WindList_Create();
void WindList_Free();
WindList* WindList_Get();
// The slot of the source, appended when absent; -1 without a list.
int32_t WindList_Add(WindList* list, WindSource* s);
// Frees the source's slot (a hole unless it was the last written one).
void WindList_Remove(WindList* list, WindSource* s);

struct WindReceiver;
// The wind at the object through its receiver: 1 with a vector written, else
// 0 (no receiver, kind none, or no source). An automatic receiver tests one
// source of the list per engine time value, walking the slots round robin.
int WindList_GetWind(WindList* list, OBJ_tdst_GameObject* o, WindReceiver* r, MATH_tdst_Vector* out);
// The receiver of the object's extended record, null without one.
WindReceiver* OBJ_GetWindReceiver(const OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ wind receivers
// Where an object's wind comes from, kept in the last word of its extended
// record: none (kind 0), the source of one linked object's WindField (kind 1),
// or up to two sources the wind list finds for it (kind 2). A receiver holds
// one reference on each source it keeps.
enum : uint32_t {
    WindReceiver_C_None = 0,
    WindReceiver_C_Linked = 1,
    WindReceiver_C_Auto = 2,
};
struct WindReceiver {
    uint32_t ul_Kind;
};
// The source of one named object's WindField.
struct WindReceiverLinked : WindReceiver {
    OBJ_tdst_GameObject* pst_Linked;  // resolved by key
    WindSource* pst_Source;           // counted
};
// Up to two sources the wind list finds for the object, round robin.
struct WindReceiverAuto : WindReceiver {
    float f_Time;                // engine time of its last round-robin step
    WindSource* apst_Places[2];  // each counted
    uint32_t ul_LastSlot;
};

WindReceiverLinked* WindReceiverLinked_Create();
WindReceiverAuto* WindReceiverAuto_Create();
// Reads a linked receiver's data (two words, the second the linked object's
// key) from at most `size` bytes: 8, or -1 when they are not there.
int32_t WindReceiverLinked_Load(WindReceiverLinked* r, const uint8_t* data, uint32_t size);
uint32_t WindReceiver_Kind(const WindReceiver* r);
// Linked: takes the source of the linked object's first modifier (its
// WindField) in place of the one held. Auto: lets go of both sources.
void WindReceiver_Refresh(WindReceiver* r);
// The wind the receiver answers: 1 with a vector written, else 0.
int WindReceiver_GetWind(const WindReceiver* r, MATH_tdst_Vector* out);
// Releases what the receiver holds and frees it.
void WindReceiver_Destroy(WindReceiver* r);
// The place that holds the source; otherwise stores it (the last empty place,
// the first when both are full) with a reference and returns 2. A source it
// replaces has its reference released.
int WindReceiverAuto_Add(WindReceiverAuto* r, WindSource* s);
void WindReceiverAuto_Remove(WindReceiverAuto* r, WindSource* s);
