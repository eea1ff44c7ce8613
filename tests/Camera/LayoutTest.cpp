// The camera models' layout tables: sound, listed, and with the words that
// other models reach by number where those expect them.

#include <gtest/gtest.h>

#include <cmath>

#include "GameScripts/AIlayout.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMzoneLayout.h"

namespace {

TEST(CameraLayouts, AreSoundAndListed) {
    for (const AI_tdst_ModelLayout* l : {&Camera_gst_Layout, &CAM_Manager_gst_Layout, &CameraZone_gst_Layout}) {
        SCOPED_TRACE(l->sz_Name);
        EXPECT_EQ(AI_LayoutFaults(*l), std::vector<std::string>{});
        EXPECT_EQ(AI_pst_FindModelLayout(l->sz_Name), l);
    }
    EXPECT_EQ(CameraZone_gst_Layout.ul_ModelKey, 0xb60024e9u);
}

TEST(CameraLayouts, WordsOtherModelsReachByNumber) {
    const struct {
        const AI_tdst_ModelLayout* layout;
        const char* name;
        int32_t offset;
        AI_LayoutType type;
        uint16_t dim;
    } cases[] = {
        // The player's requests are written at fixed words by the hero's code.
        {&Camera_gst_Layout, "mi_PlayerRequestA", 492, AI_LayoutType::Int, 0},
        {&Camera_gst_Layout, "mi_PlayerRequestB", 756, AI_LayoutType::Int, 0},
        {&Camera_gst_Layout, "mi_BlendActive", 4, AI_LayoutType::Int, 0},
        // Both saved fields of view keep a word each.
        {&Camera_gst_Layout, "mf_SavedFov", Camera_mf_SavedFov, AI_LayoutType::Float, 0},
        {&Camera_gst_Layout, "mf_SequenceSavedFov", Camera_mf_SequenceSavedFov, AI_LayoutType::Float, 0},
        {&Camera_gst_Layout, "mf_RayInterval", Camera_mf_RayInterval, AI_LayoutType::Float, 20},
        {&Camera_gst_Layout, "mk_ActiveZones", Camera_mk_ActiveZones, AI_LayoutType::Object, 8},
        {&Camera_gst_Layout, "mk_ZoneHistory", Camera_mk_ZoneHistory, AI_LayoutType::Object, 10},
        // The zone's touch-test kind is read as the zone's word +28.
        {&CameraZone_gst_Layout, "mi_TagDetectionZone", 28, AI_LayoutType::Int, 0},
        // Switches of the zone data kept as floats.
        {&CameraZone_gst_Layout, "mi_ZoneSetup", CameraZone_mi_ZoneSetup, AI_LayoutType::Float, 0},
        {&CameraZone_gst_Layout, "mi_KeepBearing", CameraZone_mi_KeepBearing, AI_LayoutType::Float, 0},
        {&CameraZone_gst_Layout, "mk_AlternativeZones", CameraZone_mk_AlternativeZones, AI_LayoutType::Object, 5},
        {&CAM_Manager_gst_Layout, "mk_Zones", CAM_Manager_mk_Zones, AI_LayoutType::Object, 300},
        {&CAM_Manager_gst_Layout, "mk_Camera", CAM_Manager_mk_Camera, AI_LayoutType::Object, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(*c.layout, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->i_Offset, c.offset);
        EXPECT_EQ(v->e_Type, c.type);
        EXPECT_EQ(v->uw_Dim0, c.dim);
    }
    EXPECT_NE(Camera_mf_SavedFov, Camera_mf_SequenceSavedFov);
    // The last variables end the buffers: nothing is left over.
    EXPECT_EQ(Camera_mi_TimeEffectCause + 4, static_cast<int32_t>(Camera_C_BufferSize));
    EXPECT_EQ(CAM_Manager_mk_Camera + 4, static_cast<int32_t>(CAM_Manager_C_BufferSize));
    EXPECT_EQ(CameraZone_mf_ZShiftSoftness + 4, static_cast<int32_t>(CameraZone_C_BufferSize));
}

}  // namespace

namespace {

TEST(CameraLayouts, FloatSwitchesReadRoundedToNearest) {
    const struct {
        float stored;
        int32_t read;
    } cases[] = {
        {0.0f, 0},
        {0.4f, 0},
        {0.5f, 1},
        {1.49f, 1},
        {2.5f, 3},
        {-0.5f, -1},
        {-1.6f, -2},
        {std::nanf(""), 0},
        {1e20f, 0},
        {-1e20f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, 0},
        {-2147483520.0f, -2147483520},
    };
    for (const auto& c : cases) EXPECT_EQ(CAM_i_FloatSwitch(c.stored), c.read) << c.stored;
}

}  // namespace
