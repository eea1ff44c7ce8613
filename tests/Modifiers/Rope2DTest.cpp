// The rope: its swing oscillator, the grab point and the quarter turn, the
// integration and length passes, following the owner, the sounds and the
// hand-over after a rewind.
#include <cmath>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "ModifiersFixture.h"
#include "SoundOn.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

constexpr float kPi = 3.1415927f;
MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }

struct SegDesc {
    uint32_t kind;
    MATH_tdst_Vector at;
    bool object;  // an object of the group, else a free point
};

class Ropes : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_dt_ = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        const MATH_tdst_Vector top = V(0, 0, 10);
        OBJ_SetPosition(owner, &top);
    }
    void TearDown() override {
        if (group_) GRP_Free(group_);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        TIM_gf_FrameTime = saved_dt_;
        ModifiersTest::TearDown();
    }
    // A rope on the owner with the segments given, reinitialised.
    MDF_tdst_Rope2D* Rope(const std::vector<SegDesc>& segments, float length) {
        group_ = GRP_CreateGroup();
        m_ = MDF_Create(owner, MDF_C_Type_Rope2D, nullptr);
        m_->pst_Group = group_;
        owner->pst_Extended->pst_Modifiers = m_;
        auto* d = static_cast<MDF_tdst_Rope2D*>(m_->p_Data);
        d->f_SegmentLength = length;
        d->ul_SegmentCount = static_cast<uint32_t>(segments.size());
        d->dst_Segments = OBJ_NewArray<MDF_tdst_Rope2DSegment>(segments.size());
        uint32_t index = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            MDF_tdst_Rope2DSegment& s = d->dst_Segments[i];
            s.ul_Kind = segments[i].kind;
            if (segments[i].object) {
                OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
                OBJ_SetPosition(o, &segments[i].at);
                objects_.push_back(o);
                GRP_AddObject(group_, o);
                s.st_Link.ul_Index = index++;
            } else {
                s.ul_Kind = MDF_C_Rope2DSegFilePoint;
                s.af_Point[0] = segments[i].at.x;
                s.af_Point[1] = segments[i].at.y;
                s.af_Point[2] = segments[i].at.z;
            }
        }
        MDF_ReinitChain(owner);
        // Kinds set at run time come back after the reinit.
        for (size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].kind == MDF_C_Rope2DSegGrab || segments[i].kind == MDF_C_Rope2DSegGuided)
                d->dst_Segments[i].ul_Kind = segments[i].kind;
        }
        return d;
    }
    static const MATH_tdst_Vector& At(MDF_tdst_Rope2D* d, uint32_t i) { return *MDF_Rope2D_SegmentPosition(&d->dst_Segments[i]); }
    void Frame() { MDF_ApplyChainFlagged(owner, MDF_C_LatePass); }

    GRP_tdst_Group* group_ = nullptr;
    MDF_tdst_Modifier* m_ = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects_;
    float saved_dt_ = 0.0f;
};

TEST_F(Ropes, TheOscillatorStartsOnceReflectsAndRamps) {
    Rope2D w{};
    w.m_fAmplitude = 1.0f;
    w.m_fPeriod = 1.0f;
    w.m_fPhase = 0.3f;
    w.m_fPosition = 0.2f;
    w.ReflectPhase();
    EXPECT_FLOAT_EQ(w.m_fPhase, kPi - 0.3f);
    EXPECT_FLOAT_EQ(w.m_fPrevPosition, 0.2f);
    w.m_fPhase = 2.0f;
    w.ReflectPhase();
    EXPECT_FLOAT_EQ(w.m_fPhase, 2.0f * kPi - 2.0f);

    w.StartSwing(-1, 2.0f);
    EXPECT_FLOAT_EQ(w.m_fPhase, kPi);
    EXPECT_EQ(w.m_fRamp, 0.0f);
    w.StartSwing(1, 0.0f);  // started already: nothing
    EXPECT_FLOAT_EQ(w.m_fPhase, kPi);
    EXPECT_EQ(w.m_fAccelarationTime, 2.0f);
    w.Update(0.5f);
    EXPECT_FLOAT_EQ(w.m_fRamp, 0.25f);  // the first positions are small
    EXPECT_FLOAT_EQ(w.m_fPosition, std::sin(kPi + 0.5f) * 0.25f);
    w.InitSwing(1, 0.0f, 0.5f, 2.0f);  // always applies; no time: full amplitude
    EXPECT_EQ(w.m_fRamp, 1.0f);
    EXPECT_EQ(w.m_fPeriod, 2.0f);
    EXPECT_EQ(w.m_fPhase, 0.0f);
    w.ResetMotion();
    w.StartSwing(1, 0.0f);
    EXPECT_EQ(w.m_fAccelarationTime, 0.0f);
    EXPECT_EQ(w.m_fRamp, 1.0f);

    // A swing that reverses reports it.
    Rope2D r{};
    r.m_fAmplitude = r.m_fPeriod = r.m_fRamp = 1.0f;
    r.m_fPhase = kPi / 2.0f - 0.1f;
    r.Update(0.05f);
    r.Update(0.05f);  // up to the top
    EXPECT_EQ(r.m_bReversed, 0);
    r.Update(0.05f);  // and back
    EXPECT_EQ(r.m_bReversed, 1);
}

TEST_F(Ropes, ARampWithoutAccelerationTimeIsFatal) {
    Rope2D w{};
    w.m_fPeriod = 1.0f;
    w.m_fRamp = 0.5f;
    EXPECT_DEATH(w.Update(0.1f), "");
}

TEST_F(Ropes, StartSwingTruncatesItsDirection) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(0, 0, 9), true}}, 1.0f);
    const struct {
        float x;
        uint32_t flags;
        float phase;
    } cases[] = {{0.5f, 0, 0.0f}, {-0.5f, 0, 0.0f}, {-1.5f, 0, kPi}, {1.5f, MDF_C_Rope2DPlaneI, kPi},
                 {1.5f, MDF_C_Rope2DPlaneI | MDF_C_Rope2DNegative, 0.0f}};
    for (const auto& c : cases) {
        d->ul_Flags = c.flags;
        d->st_Swing.ResetMotion();
        MDF_Rope2D_StartSwing(d, c.x);
        EXPECT_FLOAT_EQ(d->st_Swing.m_fPhase, c.phase) << c.x << " " << c.flags;
        EXPECT_EQ(d->st_Swing.m_fAccelarationTime, 5.5f);
    }
}

TEST_F(Ropes, AQuarterTurnStopsAtExactlyAQuarter) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegGrab, V(0, 0, 9), true}, {MDF_C_Rope2DSegFree, V(0, 0, 8), true}}, 1.0f);
    d->ul_Flags |= MDF_C_Rope2DPlaneI;
    const MATH_tdst_Vector along_j = V(0, 1, 0);
    MDF_Rope2D_SetSwingDirection(d, &along_j, 1.0f, 0.25f);
    ASSERT_NE(d->ul_Flags & MDF_C_Rope2DTurning, 0u);
    EXPECT_FLOAT_EQ(d->f_TurnAcceleration, 1.5707964f / 0.1875f);
    EXPECT_FLOAT_EQ(d->f_TurnRamp, 0.25f * 0.25f * d->f_TurnAcceleration / 2.0f);
    const MATH_tdst_Vector link_before = At(d, 1);
    int frames = 0;
    while ((d->ul_Flags & MDF_C_Rope2DTurning) && frames < 600) {
        MDF_Rope2D_Turn(d, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_GT(frames, 50);  // about a second
    EXPECT_LT(frames, 90);
    const MATH_tdst_Vector I = MATH_GetRowI(&owner->pst_Matrices[0]);
    EXPECT_NEAR(std::fabs(I.y), 1.0f, 1e-5f);  // a quarter turn about Z, no more
    EXPECT_NEAR(I.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(owner->pst_Matrices[0].T.z, 10.0f);  // the owner stays put
    // The segments below turn about the owner with it (here on its axis).
    EXPECT_NEAR(At(d, 1).x, link_before.x, 1e-5f);
    // The same direction on the same plane only sets the sign.
    d->ul_Flags = MDF_C_Rope2DPlaneI;
    const MATH_tdst_Vector back = V(-1, 0.2f, 0);
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    owner->pst_Matrices[0] = identity;
    owner->pst_Matrices[0].T = V(0, 0, 10);
    MDF_Rope2D_SetSwingDirection(d, &back, 1.0f, 0.25f);
    EXPECT_EQ(d->ul_Flags, MDF_C_Rope2DPlaneI | MDF_C_Rope2DNegative);
}

TEST_F(Ropes, IntegrationStepsAreCappedAtAThirtiethOfASecond) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(0, 0, 9), false}}, 1.0f);
    EXPECT_EQ(d->dst_Segments[0].ul_Kind, MDF_C_Rope2DSegPoint);
    d->dst_Segments[0].st_Acceleration = V(0, 0, -9);
    MDF_Rope2D_Integrate(d, 0.1f);
    EXPECT_FLOAT_EQ(At(d, 0).z, 9.0f - 9.0f * 0.033333335f * 0.033333335f);
    EXPECT_EQ(d->dst_Segments[0].st_Acceleration.z, 0.0f);
    EXPECT_EQ(d->ul_Flags & MDF_C_Rope2DFromRest, 0u);
}

TEST_F(Ropes, LengthPassesMoveOnlyFreeSegments) {
    const struct {
        uint32_t first;
        float first_z, second_z, expected_first, expected_second;
    } cases[] = {
        {MDF_C_Rope2DSegAnchor, 8, 0, 8, 6},  // pulled to one length from the anchor
        {MDF_C_Rope2DSegFree, 8, 2, 6, 4},    // two free segments share it
        {MDF_C_Rope2DSegFree, 3, 1, 5.5f, 3.5f},  // the first moves all the way from the owner, then shares
    };
    for (const auto& c : cases) {
        MDF_tdst_Rope2D* d = Rope({{c.first, V(0, 0, c.first_z), true}, {MDF_C_Rope2DSegFree, V(0, 0, c.second_z), true}}, 2.0f);
        MDF_Rope2D_SolveLengths(d);
        EXPECT_FLOAT_EQ(At(d, 0).z, c.expected_first) << c.first << " " << c.first_z;
        EXPECT_FLOAT_EQ(At(d, 1).z, c.expected_second) << c.first << " " << c.first_z;
        owner->pst_Extended->pst_Modifiers = nullptr;
        MDF_Delete(m_);
        GRP_Free(group_);
        group_ = nullptr;
    }
}

TEST_F(Ropes, SegmentsFollowTheOwnerAndHangBelowIt) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(0, 0, 9), true}, {MDF_C_Rope2DSegFree, V(0, 0, 8), false}}, 1.0f);
    d->st_Acceleration = V(0, 0, -10);
    const MATH_tdst_Vector moved = V(1, 0, 10);
    OBJ_SetPosition(owner, &moved);
    MDF_Rope2D_FollowOwner(d);
    EXPECT_FLOAT_EQ(At(d, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(At(d, 1).x, -1.0f);
    for (int frame = 0; frame < 200; ++frame) Frame();
    EXPECT_NEAR(MATH_fDistance(&At(d, 0), &owner->pst_Matrices[0].T), 1.0f, 0.02f);
    const MATH_tdst_Vector a = At(d, 0), b = At(d, 1);
    EXPECT_NEAR(MATH_fDistance(&a, &b), 1.0f, 0.02f);
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.z));
    // The object segment is turned along the rope (row K from the owner).
    const MATH_tdst_Vector K = MATH_GetRowK(&objects_[0]->pst_Matrices[0]);
    MATH_tdst_Vector along;
    MATH_SubVector(&along, &a, &owner->pst_Matrices[0].T);
    MATH_NormalizeInPlace(&along);
    EXPECT_NEAR(MATH_fDotProduct(&K, &along), 1.0f, 1e-4f);
}

// A segment hanging straight down is turned half round: its matrix says so,
// and a point carried into its space and back comes out where it was.
TEST_F(Ropes, ATurnedSegmentsMatrixIsMarkedTurned) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(0, 0, 8.5f), true}}, 1.5f);
    d->st_Acceleration = V(0, 0, -10);
    Frame();
    const MATH_tdst_Matrix& M = objects_[0]->pst_Matrices[0];
    EXPECT_NEAR(M.Kz, -1.0f, 1e-4f);
    EXPECT_NE(M.ul_Type & MATH_Ci_TypeRotation, 0u);
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &M);
    const MATH_tdst_Vector p = V(0.5f, 0.0f, 8.0f);
    MATH_tdst_Vector local, back;
    MATH_TransformVertex(&local, &inverse, &p);
    MATH_TransformVertex(&back, &M, &local);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.z, p.z, 1e-4f);
    // Below the segment in the world is above it in its own space.
    EXPECT_GT(local.z, 0.0f);
}

TEST_F(Ropes, GrabbingSwingsThePointAndSoundsItsPasses) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(0, 0, 9), true},
                                {MDF_C_Rope2DSegFree, V(0, 0, 8), true},
                                {MDF_C_Rope2DSegFree, V(0, 0, 7), true}},
                               1.0f);
    const MATH_tdst_Vector dir = V(1, 0, 0);
    MDF_Rope2D_GrabAt(d, objects_[1], &dir);
    EXPECT_EQ(d->dst_Segments[1].ul_Kind, MDF_C_Rope2DSegGrab);
    EXPECT_EQ(d->dst_Segments[0].ul_Kind, MDF_C_Rope2DSegGuided);
    EXPECT_EQ(d->ul_Flags & (MDF_C_Rope2DPlaneI | MDF_C_Rope2DPlaneJ), MDF_C_Rope2DPlaneI);
    // The same object again: no kind changes.
    d->st_Swing.m_fPosition = 0.25f;
    MDF_Rope2D_GrabAt(d, objects_[1], &dir);
    EXPECT_EQ(d->dst_Segments[1].ul_Kind, MDF_C_Rope2DSegGrab);
    EXPECT_EQ(d->dst_Segments[0].ul_Kind, MDF_C_Rope2DSegGuided);
    EXPECT_EQ(d->st_Swing.m_fPosition, 0.25f);  // the angles stay
    EXPECT_EQ(MDF_Rope2D_QuerySegment(d, objects_[1]), 1);
    EXPECT_EQ(MDF_Rope2D_GetSegmentReference(d, objects_[2]), owner);

    SoundOn sound({MDF_C_Rope2DSoundSwing, MDF_C_Rope2DSoundPass, MDF_C_Rope2DSoundLetGo});
    ASSERT_TRUE(sound.Started());
    d->st_Swing.InitSwing(1, 0.0f, 1.0f, 0.75f);
    d->st_Swing.m_fPosition = d->st_Swing.m_fPrevPosition = 0.0f;
    for (int frame = 0; frame < 3; ++frame) Frame();
    // Once through the middle: one effect played on the owner, still playing.
    EXPECT_EQ(ruxa::EffectLogCount(), 1u);
    const int32_t pass = d->l_Sound;
    ASSERT_NE(pass, -1);
    EXPECT_TRUE(RUXA_IsSoundPlaying(pass));
    const float b = MATH_fDistance(&At(d, 1), &owner->pst_Matrices[0].T);
    EXPECT_NEAR(b, 2.0f, 1e-4f);  // the grab point swings at its distance
    EXPECT_GT(std::fabs(At(d, 1).x), 0.0f);
    for (int frame = 0; frame < 120 && d->l_Sound != -1; ++frame) Frame();
    EXPECT_EQ(d->l_Sound, -1);  // forgotten at the turn of the swing, playing on
    EXPECT_TRUE(RUXA_IsSoundPlaying(pass));
    EXPECT_EQ(ruxa::EffectLogCount(), 1u);

    // Letting go plays its sound, which stops once the former grab point rests.
    MDF_Rope2D_LetGo(d);
    EXPECT_EQ(ruxa::EffectLogCount(), 2u);
    const int32_t handle = d->l_Sound;
    ASSERT_NE(handle, -1);
    EXPECT_TRUE(RUXA_IsSoundPlaying(handle));
    d->f_Damping = 0.5f;
    for (int frame = 0; frame < 600 && d->l_Sound != -1; ++frame) Frame();
    EXPECT_EQ(d->l_Sound, -1);
    EXPECT_EQ(MDF_Rope2D_IsGrabPointResting(d, 0.1f), 1);
    SoundOn::Advance(300);  // past its fade
    EXPECT_FALSE(RUXA_IsSoundPlaying(handle));
    EXPECT_TRUE(RUXA_IsSoundPlaying(pass));
}

TEST_F(Ropes, ARewindFreezesAndTheNextFrameSwapsPositions) {
    MDF_tdst_Rope2D* d = Rope({{MDF_C_Rope2DSegFree, V(1, 0, 9), true}}, 1.5f);
    d->st_Acceleration = V(0, 0, -10);
    for (int frame = 0; frame < 5; ++frame) Frame();
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    EventTrackPlayerManager_gpst->ul_State = 3;
    const MATH_tdst_Vector held = At(d, 0);
    Frame();
    Frame();
    EXPECT_EQ(At(d, 0).x, held.x);  // no simulation while rewinding
    EXPECT_EQ(d->l_Rewind, 1);
    EventTrackPlayerManager_gpst->ul_State = 0;
    Frame();
    EXPECT_EQ(d->l_Rewind, 0);
    // The step taken is kept only as a velocity back toward where it was.
    EXPECT_EQ(At(d, 0).x, held.x);
    EXPECT_NE(d->dst_Segments[0].st_Previous.x, held.x);
    EventTrackPlayerManager::Destroy();
}

}  // namespace
}  // namespace mdftest
