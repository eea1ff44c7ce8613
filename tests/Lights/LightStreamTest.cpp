// Light files read from the speed-mode stream, where their editor words are
// absent: the same light as from the archive.

#include <gtest/gtest.h>

#include "LightWriter.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Meshes/MeshFixture.h"
#include "fixtures/MeshFiles.h"

namespace lighttest {
namespace {

using gobjtools::LightDesc;

// Writes one light description twice, as an archive file and in stream form, loads both and
// compares the two records field by field. The archived light serves as the reference for most
// fields, so the test need not know how the loader adjusts them. Values that would expose a
// shifted read, such as the colour, the far radius and the list entries, are also checked against
// the numbers put in. The base fixture is set up before the light module.
class LightStream : public meshtest::MeshTest {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        LGT_InitModule();
    }
};

TEST_F(LightStream, StreamFormLoadsAsTheArchiveForm) {
    struct Case {
        const char* what;
        uint32_t version, flags;
        int objects, boxes;
    } cases[] = {
        {"omni of version 5 (word after the colour absent)", 5, 0x00200200, 0, 0},
        {"spot of version 6", 6, 0x00200202, 0, 0},
        {"fog zone of version 8 with its objects", 8, 0x00200003, 2, 0},
        {"fog zone of version 9 with objects and boxes", 9, 0x00200003, 1, 2},
    };
    // Raised for every case, so that a load by key cannot hand back the light of an earlier case.
    uint32_t key = 0x52000001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LightDesc d;
        d.version = c.version;
        d.flags = c.flags;
        d.color = 0x00336699;
        d.near_radius = 3.0f;
        d.far_radius = 40.0f;
        d.param_a = 0.5f;
        d.param_b = 0.75f;
        d.param_c = 2.0f;
        for (int i = 0; i < c.objects; ++i)
            d.objects.push_back({0x52100000u + static_cast<uint32_t>(i), {1.0f + i, 2.0f, 3.0f}, 7.5f});
        for (int i = 0; i < c.boxes; ++i) {
            // The corners depend on i, so swapped or repeated boxes show up: box 0 has its lower x
            // at -1 and upper z at 3, box 1 at -2 and 4.
            gobjtools::LightFogBox b{{-1.0f - i, -2, -3}, {1, 2, 3.0f + i}, {}, 0};
            // Elements 0, 5, 10 and 15 are the diagonal, which makes the matrix an identity before
            // the x offset goes into element 12.
            for (int k = 0; k < 4; ++k) b.matrix[5 * k] = 1.0f;
            b.matrix[12] = 10.0f * static_cast<float>(i);
            b.matrix_type = 2;
            d.boxes.push_back(b);
        }
        auto* archived = reinterpret_cast<LightRecord*>(testsupport::LoadGraphicObjectFile(gobjtools::BuildLightFile(d)));
        ASSERT_NE(archived, nullptr);
        // Set only after the archive form has been written, so the two files differ in nothing but
        // their form.
        d.stream = true;
        auto* streamed = reinterpret_cast<LightRecord*>(LoadFromStream(key++, gobjtools::BuildLightFile(d)));
        ASSERT_NE(streamed, nullptr);
        EXPECT_EQ(GOBJ_GetTypeNumber(&streamed->st_Header), GOBJ_C_Type_Light);
        EXPECT_EQ(streamed->ul_Flags, archived->ul_Flags);
        // The literal holds because every case is of version 4 or later, where colours are no
        // longer halved.
        EXPECT_EQ(streamed->ul_Color, 0x00336699u);
        EXPECT_FLOAT_EQ(streamed->f_Near, archived->f_Near);
        EXPECT_FLOAT_EQ(streamed->f_Far, 40.0f);
        EXPECT_FLOAT_EQ(streamed->f_ParamA, archived->f_ParamA);
        EXPECT_FLOAT_EQ(streamed->f_ParamB, archived->f_ParamB);
        EXPECT_FLOAT_EQ(streamed->f_ParamC, archived->f_ParamC);
        // An empty list must be a null pointer, not a record with count 0, in the stream form as
        // well.
        ASSERT_EQ(streamed->pst_ObjectList != nullptr, c.objects > 0);
        if (c.objects) {
            ASSERT_EQ(streamed->pst_ObjectList->ul_Count, static_cast<uint32_t>(c.objects));
            for (int i = 0; i < c.objects; ++i) {
                // The keys follow one another in the file, so a reader that expected the absent
                // depth word would already be off at the second object.
                EXPECT_EQ(LOA_GetHandleKey(streamed->pst_ObjectList->apst_Handle[i]), 0x52100000u + i);
                EXPECT_FLOAT_EQ(streamed->pst_ObjectList->ast_Point[i].x, 1.0f + i);
                EXPECT_FLOAT_EQ(streamed->pst_ObjectList->ast_Point[i].z, 3.0f);
                // The depth word is the archive's alone.
                EXPECT_FLOAT_EQ(streamed->pst_ObjectList->af_Depth[i], 0.0f);
                EXPECT_FLOAT_EQ(archived->pst_ObjectList->af_Depth[i], 7.5f);
            }
        }
        ASSERT_EQ(streamed->pst_BoxList != nullptr, c.boxes > 0);
        if (c.boxes) {
            ASSERT_EQ(streamed->pst_BoxList->ul_Count, static_cast<uint32_t>(c.boxes));
            for (int i = 0; i < c.boxes; ++i) {
                EXPECT_FLOAT_EQ(streamed->pst_BoxList->ast_Corner[i][0].x, -1.0f - i);
                EXPECT_FLOAT_EQ(streamed->pst_BoxList->ast_Corner[i][1].z, 3.0f + i);
                EXPECT_FLOAT_EQ(streamed->pst_BoxList->ast_Matrix[i].T.x, archived->pst_BoxList->ast_Matrix[i].T.x);
            }
        }
        // The two loads differ in ownership: the archived light arrives without a reference and
        // needs one first, while the streamed light already holds the one released below.
        GOBJ_CallRelease(GOBJ_CallAddRef(&archived->st_Header));
        GOBJ_CallRelease(&streamed->st_Header);
    }
}

}  // namespace
}  // namespace lighttest
