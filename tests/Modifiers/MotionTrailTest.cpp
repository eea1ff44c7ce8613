#include "Libraries/ENGine/Sources/MoDiFier/MDFtrail.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

// A trail of one line on attached matrix 1 of an object at (0, 0, 10); the
// line's width is 2 along the matrix's I row.
class MotionTrail : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display_.get();
        testsupport::RecordingDriver::Install(CurrentDisplay);
        saved_frame_ = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 0.1f;
        carrier = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        carrier->pst_Matrices[0].T = {0, 0, 10};
        carrier->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        OBJ_SetRecordFlags(carrier, 2, 0);
        for (int i = 0; i < 2; ++i) MATH_SetIdentityMatrix(&Attached()[i]);
        m = Trail();
        d = static_cast<MDF_tdst_MotionTrail*>(m->p_Data);
        MDF_DrawMotionTrails();  // an empty frame: no trail was drawn in it
    }
    void TearDown() override {
        for (MDF_tdst_Modifier* t : made_) MDF_Delete(t);
        OBJ_GameObject_Remove(carrier, 0);
        TIM_gf_FrameTime = saved_frame_;
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    MDF_tdst_Modifier* Trail() {
        MDF_tdst_Modifier* t = MDF_Create(carrier, MDF_C_Type_MotionTrail, nullptr);
        made_.push_back(t);
        auto* td = static_cast<MDF_tdst_MotionTrail*>(t->p_Data);
        td->ul_LineCount = 1;
        td->ul_AxisType = 2;
        td->dst_Lines = OBJ_NewArray<MDF_tdst_MotionTrailLine>(1);
        td->dst_Lines[0] = {1, 2.0f};
        td->dst_Samples = OBJ_NewArray<MDF_tdst_MotionTrailSample>(MDF_C_MotionTrailSamples);
        return t;
    }
    MATH_tdst_Matrix* Attached() { return static_cast<MATH_tdst_Matrix*>(carrier->pst_Base->pst_AddMatrix->p_Entries); }
    void MoveTo(float x) { Attached()[1].T = {x, 0, 0}; }
    void Frame() {
        m->pst_Type->pfn_Apply(m, nullptr);
        MDF_DrawMotionTrails();
    }
    float SampleX(uint32_t slot) { return d->dst_Samples[slot].st_A.x; }

    testsupport::TestDisplay display_;
    OBJ_tdst_GameObject* carrier = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_MotionTrail* d = nullptr;
    std::vector<MDF_tdst_Modifier*> made_;
    float saved_frame_ = 0;
};

TEST_F(MotionTrail, RestartsCollapsedThenSamplesAtItsPeriod) {
    MoveTo(5);
    Frame();
    // Every sample is the newest one: the point and the point plus the width along I.
    for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) {
        EXPECT_FLOAT_EQ(d->dst_Samples[k].st_A.x, 5.0f);
        EXPECT_FLOAT_EQ(d->dst_Samples[k].st_A.z, 10.0f);
        EXPECT_FLOAT_EQ(d->dst_Samples[k].st_B.x, 7.0f);
    }
    EXPECT_EQ(d->ul_Ring, 1u);
    // Period 0: a new sample each frame.
    MoveTo(6);
    Frame();
    EXPECT_FLOAT_EQ(SampleX(1), 6.0f);
    EXPECT_FLOAT_EQ(SampleX(0), 5.0f);
    EXPECT_EQ(d->ul_Ring, 2u);
    // Period 0.25 s at 0.1 s a frame: the newest sample follows the point for
    // two frames, the third begins a new one.
    d->f_Period = 0.25f;
    d->f_Timer = 0.0f;
    const struct {
        float x;
        uint32_t slot, ring;
    } steps[] = {{7, 1, 2}, {8, 1, 2}, {9, 2, 3}, {10, 2, 3}};
    for (const auto& s : steps) {
        MoveTo(s.x);
        Frame();
        EXPECT_FLOAT_EQ(SampleX(s.slot), s.x) << s.x;
        EXPECT_EQ(d->ul_Ring, s.ring) << s.x;
    }
    EXPECT_FLOAT_EQ(SampleX(3), 5.0f) << "older places keep the restart's sample";
    // A frame without the trail: the next draw starts collapsed again.
    MDF_DrawMotionTrails();
    MoveTo(20);
    Frame();
    for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) EXPECT_FLOAT_EQ(SampleX(k), 20.0f) << k;
}

TEST_F(MotionTrail, QueuedSeveralTimesIsDrawnOnceAndAFullQueueReusesPlaceOne) {
    for (int i = 0; i < 3; ++i) m->pst_Type->pfn_Apply(m, nullptr);
    EXPECT_EQ(MDF_MotionTrail_QueueCount(), 3u);
    MDF_DrawMotionTrails();
    EXPECT_EQ(d->ul_Ring, 1u) << "one sample: drawn once";
    EXPECT_EQ(d->ul_LastDrawn, MDF_MotionTrail_FrameCounter());
    EXPECT_EQ(MDF_MotionTrail_QueueCount(), 0u);

    std::vector<MDF_tdst_Modifier*> trails;
    for (int i = 0; i < 33; ++i) trails.push_back(Trail());
    for (MDF_tdst_Modifier* t : trails) t->pst_Type->pfn_Apply(t, nullptr);
    EXPECT_EQ(MDF_MotionTrail_QueueCount(), 32u);
    EXPECT_EQ(MDF_MotionTrail_QueueEntry(1), trails[32]->p_Data);
    EXPECT_EQ(MDF_MotionTrail_QueueEntry(2), trails[1]->p_Data);
    // A destroyed trail leaves the queue.
    MDF_Delete(trails[1]);
    made_.erase(std::find(made_.begin(), made_.end(), trails[1]));
    EXPECT_EQ(MDF_MotionTrail_QueueEntry(2), nullptr);
    MDF_DrawMotionTrails();
    EXPECT_EQ(static_cast<MDF_tdst_MotionTrail*>(trails[0]->p_Data)->ul_LastDrawn, 0u) << "replaced in the queue";
    EXPECT_EQ(static_cast<MDF_tdst_MotionTrail*>(trails[2]->p_Data)->ul_LastDrawn, MDF_MotionTrail_FrameCounter());
}

TEST_F(MotionTrail, TheStripRunsFromTheNewestSampleAndSmoothsToTwentyNine) {
    testsupport::RecordingDriver::Clear();
    MoveTo(0);
    Frame();
    MoveTo(7);
    Frame();
    MeshRecord* strip = MDF_MotionTrail_StripMesh();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->l_NbPoints, 16);
    EXPECT_EQ(strip->dst_Element[0].l_NbTriangles, 14);
    EXPECT_FLOAT_EQ(strip->dst_Point[0].x, 7.0f);
    EXPECT_FLOAT_EQ(strip->dst_Point[1].x, 9.0f);
    EXPECT_FLOAT_EQ(strip->dst_Point[2].x, 0.0f);
    EXPECT_FLOAT_EQ(strip->dst_UV[2][0], 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(strip->dst_UV[3][1], 1.0f);
    const std::vector<int> slots = testsupport::RecordingDriver::Slots();
    EXPECT_NE(std::find(slots.begin(), slots.end(), 10), slots.end()) << "the strip is drawn";

    d->ul_Flags |= 0x1 | 0x20;
    MoveTo(14);
    Frame();
    EXPECT_EQ(strip->l_NbPoints, 58);
    EXPECT_EQ(strip->dst_Element[0].l_NbTriangles, 56);
    EXPECT_FLOAT_EQ(strip->dst_UV[2][1], 1.0f / 28.0f) << "coordinates turned by a quarter";
    // Newest 14, then 7, 0, 0...: place 2 lies halfway toward the second
    // sample and the newest is pulled toward it.
    EXPECT_LT(strip->dst_Point[0].x, 14.0f);
    EXPECT_GT(strip->dst_Point[4].x, 7.0f);
    EXPECT_LT(strip->dst_Point[4].x, 14.0f);
}

TEST_F(MotionTrail, SampleAxesByType) {
    MATH_tdst_Matrix& M = Attached()[1];
    M.Ix = 0;
    M.Iy = 1;  // I = y, J = -x, K = z
    M.Jx = -1;
    M.Jy = 0;
    M.ul_Type |= MATH_Ci_TypeRotation;
    const MATH_tdst_Vector none{}, R{0, 0, 0}, offset{0, 0, 1};
    const struct {
        uint32_t type;
        MATH_tdst_Vector want;
    } cases[] = {{0, {0, 0, 1}}, {1, {-1, 0, 0}}, {2, {0, 1, 0}},
                 // Across the motion, with P - R = (0, 0, 11): x I, x J, and
                 // x K, which is parallel and stays zero.
                 {4, {-1, 0, 0}}, {5, {0, -1, 0}}, {6, {0, 0, 0}}};
    for (const auto& c : cases) {
        MATH_tdst_Vector P, A;
        MDF_MotionTrail_SamplePoint(carrier, 1, &P, &A, c.type, &R, &offset);
        EXPECT_FLOAT_EQ(P.z, 11.0f) << c.type;
        EXPECT_NEAR(A.x, c.want.x, 1e-6f) << c.type;
        EXPECT_NEAR(A.y, c.want.y, 1e-6f) << c.type;
        EXPECT_NEAR(A.z, c.want.z, 1e-6f) << c.type;
    }
    // An index past the attached matrices samples the identity.
    MATH_tdst_Vector P, A;
    MDF_MotionTrail_SamplePoint(carrier, 9, &P, &A, 2, &none, &none);
    EXPECT_FLOAT_EQ(P.z, 10.0f);
    EXPECT_FLOAT_EQ(A.x, 1.0f);
}

}  // namespace
}  // namespace mdftest
