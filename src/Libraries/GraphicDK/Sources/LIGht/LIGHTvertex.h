#pragma once
// Vertex lighting: the ambient colour of an object (from the light of an
// ambient source, faded over 2 units of movement when the source changes),
// the choice of up to three dynamic lights from the display's light list,
// characters' light sets whose lights fade in and out over frames, and the
// lights applied to the lit colour area in software or handed to the
// renderer. Engine thread only, inside a display frame.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_AmbientState;
struct LOA_tdst_Handle;

constexpr uint32_t LGT_C_MaxCandidates = 32;
constexpr uint32_t LGT_C_SetLights = 3;

enum : uint8_t {
    LGT_C_Fade_In = 0,
    LGT_C_Fade_Out = 1,
    LGT_C_Fade_Full = 2,

    LGT_C_Set_Initialised = 0x1,
    LGT_C_Set_Dynamic = 0x2,  // chosen every frame
    LGT_C_Set_Static = 0x4,   // chosen once at a position
};

// The lights a character's parts share (kept in its root's animation data).
struct LGT_tdst_LightSet {
    OBJ_tdst_GameObject* apst_Light[4];  // resolved this frame
    LOA_tdst_Handle* apst_Handle[4];
    uint8_t auc_Fade[4];
    float af_Weight[4];
    uint16_t uw_NbLights;
    uint8_t uc_Flags;
    MATH_tdst_Vector st_StaticPos;
    uint32_t ul_Ambient;  // with alpha 0xFF
    uint32_t ul_FrameStamp;
    uint32_t b_Stamped;
};

// Candidates of one choice: light objects and their strengths.
struct LGT_tdst_Candidates {
    uint32_t ul_Count;
    OBJ_tdst_GameObject* apst_Light[LGT_C_MaxCandidates];
    float af_Strength[LGT_C_MaxCandidates];
};

// What the last ambient computation left for the lights of the same mesh.
struct LGT_tdst_Shared {
    uint32_t b_AmbientFlag;
    uint32_t b_Changing;
    uint32_t b_PreviousFlag;
    float f_Blend;  // factor of the running change, 1 when none
};
extern LGT_tdst_Shared LGT_gst_Shared;

// The ambient colour of an object from its ambient state (updated) and
// reference object; writes the object whose state was used and the ambient
// source found (or null).
uint32_t MESH_ComputeLighting(OBJ_tdst_GameObject* o, OBJ_tdst_AmbientState* state, OBJ_tdst_GameObject* reference,
                              uint32_t visual_flags, OBJ_tdst_GameObject** lighting_object,
                              OBJ_tdst_GameObject** ambient_source);

// The lights of the list that count for an object (light-group mask, range,
// cone) and their strength at the reference point; at most 32.
void LGT_CollectCandidates(const LGT_tdst_List* list, const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point,
                           float radius, uint8_t group_mask, bool ambient_flag, LGT_tdst_Candidates* out);
// The three strongest (first on ties), removed from the candidates; returns
// how many were taken.
uint32_t LGT_SelectStrongest(LGT_tdst_Candidates* c, OBJ_tdst_GameObject** out, float* strengths);
// The three strongest lights of the list at the object's position.
void LGT_SelectForObject(const LGT_tdst_List* list, OBJ_tdst_GameObject* o, DSP_tdst_SelectedLights* out);

// The light set of an animated object's lighting root, brought up to date
// once per display frame; writes its ambient source's fog zone (or null).
void MESH_PrepareColors(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** fog_zone);
// One update of a dynamic set at the reference point.
void LGT_UpdateLightSet(LGT_tdst_LightSet* set, const LGT_tdst_List* list, const OBJ_tdst_GameObject* o,
                        const MATH_tdst_Vector* point, float radius, uint8_t group_mask);
// A light set of the object's animation data that was chosen this frame, or null.
LGT_tdst_LightSet* MESH_GetReadyLightSet(OBJ_tdst_GameObject* o);
void LGT_FreeLightSet(LGT_tdst_LightSet* set);

// Applies the lighting object's set or the selected lights to the display's
// lit colour area (software) or hands them to the renderer (meshes with a
// prebuilt vertex buffer, at most four).
void MESH_ApplyLights(const DSP_tdst_SelectedLights* selected, OBJ_tdst_GameObject* o);
// A single point lit by the display's list, starting from the colour.
uint32_t MESH_ApplyLightToColors(const MATH_tdst_Vector* point, void* ignored, uint32_t colour, int outdoor,
                                 uint8_t group_mask);

// Software lights over n points and normals (object space) into the colours.
void LGT_SoftDirectional(const LightRecord* l, uint32_t colour, const MATH_tdst_Vector* axis,
                         const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours);
void LGT_SoftOmni(const LightRecord* l, uint32_t colour, const MATH_tdst_Matrix* light_in_object, float scale_sum,
                  const MATH_tdst_Vector* points, const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours);
void LGT_SoftSpot(const LightRecord* l, uint32_t colour, const MATH_tdst_Matrix* light_in_object,
                  const MATH_tdst_Vector* points, const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours);
