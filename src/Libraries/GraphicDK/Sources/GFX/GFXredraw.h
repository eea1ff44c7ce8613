#pragma once
// Object redraw (type 17): the owner drawn once more inside the effect pass,
// moved by an offset or placed at a screen point. Text caption (type 19): an
// entry of the owner's 2D text copied into a caption that fades in, shows
// for five seconds with a vertical colour gradient and ends.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

struct ObjectRedrawEffect {
    OBJ_tdst_GameObject* pst_Object;
    float f_Param;  // stored only
    MATH_tdst_Vector st_Offset;
};

// Five seconds of caption; the first 0.2 s fade in.
constexpr float GFX_C_CaptionShowTime = 5.0f;
// Corners of a caption character lie at this screen depth.
constexpr float GFX_C_CaptionDepth = 0.06f;
struct TextCaptionEffect {
    int32_t l_CharCount;
    uint32_t ul_TopColor;
    uint32_t ul_BottomColor;
    float f_ShowTime;
    OBJ_tdst_GameObject* pst_Owner;
    MATH_tdst_Vector* ast_Corners;  // 4 per character
    float (*ast_UVs)[2];            // 4 per character
};

void* GFX_CreateObjectRedraw(OBJ_tdst_GameObject* owner);
void GFX_RenderObjectRedraw(ObjectRedrawEffect* data);
void* GFX_CreateTextCaption(OBJ_tdst_GameObject* owner);
bool GFX_RenderTextCaption(TextCaptionEffect* data);
void GFX_FreeTextCaption(TextCaptionEffect* data);
// The own integer setter: 19100 picks the text entry (others do nothing).
void GFX_SetTextCaptionEntry(void* data, int32_t index, int32_t entry);
