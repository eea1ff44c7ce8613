// Wind at work: the gust curve and its noise, the source's update, the box a
// source reaches and the automatic receivers' round robin over the list.
#include <cmath>

#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

class WindAtWork : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_time_ = TIM_gf_CurrentTime;
    }
    void TearDown() override {
        TIM_gf_CurrentTime = saved_time_;
        for (WindSource* s : sources_) WindSource_Release(s);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Object(float x, float y, float z) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
        const MATH_tdst_Vector p{x, y, z};
        OBJ_SetPosition(o, &p);
        objects_.push_back(o);
        return o;
    }
    // A source at the position with the default box (20 by 20), wind along +Y.
    WindSource* Source(float x, float y, float z) {
        WindSource* s = WindSource_Create(nullptr);
        WindSource_Attach(s, Object(x, y, z));
        sources_.push_back(s);
        return s;
    }

    std::vector<WindSource*> sources_;
    std::vector<OBJ_tdst_GameObject*> objects_;
    float saved_time_ = 0.0f;
};

TEST_F(WindAtWork, NoiseHashMatchesTheIntegerHash) {
    // h(0) = (-771171059) & 0x7fffffff; h(5) worked out by hand from the hash.
    EXPECT_FLOAT_EQ(NoiseHash01(0), 1376312589.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(NoiseHash01(5), 1839256749.0f / 2147483648.0f);
    for (int32_t n = -2000; n < 2000; n += 7) {
        EXPECT_GE(NoiseHash01(n), 0.0f);
        EXPECT_LT(NoiseHash01(n), 1.0f);
        EXPECT_LE(std::fabs(SmoothNoise1D(n)), 1.0f);
    }
}

TEST_F(WindAtWork, ValueNoiseAtWholeNumbersIsTheSmoothNoise) {
    for (int32_t n : {-7, -2, -1, 0, 1, 3, 40}) {
        EXPECT_FLOAT_EQ(ValueNoise1D(static_cast<float>(n)), SmoothNoise1D(n)) << n;
    }
    // Half way: the mean of its two ends, negative side included.
    EXPECT_FLOAT_EQ(ValueNoise1D(-2.5f), 0.5f * SmoothNoise1D(-3) + 0.5f * SmoothNoise1D(-2));
    EXPECT_FLOAT_EQ(ValueNoise1D(2.5f), 0.5f * SmoothNoise1D(2) + 0.5f * SmoothNoise1D(3));
}

TEST_F(WindAtWork, DefaultGustRisesFromZeroAtEvenSecondsToOneAtOdd) {
    const struct {
        float x, expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}, {-2, 0}, {0.5f, 0.5f}, {1.5f, 0.5f},
                 {0.25f, 0.15625f}, {1.75f, 0.15625f}};
    for (const auto& c : cases) EXPECT_NEAR(GustCurve(c.x, 0, 0, 0), c.expected, 1e-6f) << c.x;
    // Rising through the even cell, falling through the odd one.
    for (float x = 0.05f; x < 1.0f; x += 0.1f) {
        EXPECT_GT(GustCurve(x + 0.05f, 0, 0, 0), GustCurve(x, 0, 0, 0)) << x;
        EXPECT_LT(GustCurve(x + 1.05f, 0, 0, 0), GustCurve(x + 1.0f, 0, 0, 0)) << x;
    }
}

TEST_F(WindAtWork, ShapedGustsStayWithinZeroAndOneAndContinuous) {
    const float params[][3] = {{-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.6f}, {0.3f, 0.5f, 0.8f}};
    for (const auto& p : params) {
        float previous = GustCurve(-3.0f, p[0], p[1], p[2]);
        for (float x = -3.0f; x < 5.0f; x += 0.001f) {
            const float g = GustCurve(x, p[0], p[1], p[2]);
            EXPECT_GE(g, 0.0f);
            EXPECT_LE(g, 1.0f);
            ASSERT_NEAR(g, previous, 0.05f) << x << " bias " << p[0] << " jitter " << p[1];
            previous = g;
        }
    }
    // A negative bias holds the gust back, a positive one brings it early.
    EXPECT_LT(GustCurve(0.5f, -0.5f, 0, 0), 0.5f);
    EXPECT_GT(GustCurve(0.5f, 0.5f, 0, 0), 0.5f);
}

TEST_F(WindAtWork, UpdateBlowsAlongTheOwnersYAxisWithTheGust) {
    WindSource* s = Source(0, 0, 0);
    // Turned a quarter about Z: local Y lies along a world X axis.
    MATH_RotateMatrixLocalZ(&s->pst_Owner->pst_Matrices[0], 1.5707964f);
    const MATH_tdst_Vector J = MATH_GetRowJ(&s->pst_Owner->pst_Matrices[0]);
    ASSERT_NEAR(std::fabs(J.x), 1.0f, 1e-5f);
    s->f_MinStrength = 1.0f;
    s->f_MaxStrength = 3.0f;
    TIM_gf_CurrentTime = 1.0f;  // the top of a gust
    WindSource_Update(s);
    EXPECT_NEAR(s->st_Wind.x, 3.0f * J.x, 1e-5f);
    EXPECT_NEAR(s->st_Wind.y, 0.0f, 1e-5f);
    TIM_gf_CurrentTime = 4.0f;  // the bottom
    WindSource_Update(s);
    EXPECT_NEAR(s->st_Wind.x, J.x, 1e-5f);
    // The wander turns the wind but keeps its strength.
    s->f_NoiseAmplitude = 0.8f;
    TIM_gf_CurrentTime = 4.3f;
    WindSource_Update(s);
    EXPECT_NEAR(MATH_fNormVector(&s->st_Wind), s->f_MinStrength + GustCurve(4.3f, 0, 0, 0) * 2.0f, 1e-5f);
    EXPECT_NE(s->st_Wind.z, 0.0f);
    // Without an owner nothing is computed.
    WindSource* lone = WindSource_Create(nullptr);
    WindSource_Update(lone);
    EXPECT_EQ(lone->st_Wind.y, 0.0f);
    WindSource_Release(lone);
}

TEST_F(WindAtWork, ReachesTheBoxFromThePlaneUpToItsSides) {
    WindSource* s = Source(5, 0, 0);
    s->f_HalfWidth = 2.0f;
    s->f_HalfDepth = 3.0f;
    const struct {
        MATH_tdst_Vector at;
        int reached;
        float distance;
    } cases[] = {
        {{5, 0, 0}, 1, 0.0f},          // on the plane
        {{7, 40, 0}, 1, 40.0f},        // on the side, far along the wind
        {{5, 1, -3}, 1, 1.0f},         // on the other side
        {{7.01f, 1, 0}, 0, 3.402822e38f},
        {{5, 1, 3.01f}, 0, 3.402822e38f},
        {{5, -0.01f, 0}, 0, 3.402822e38f},  // behind the source
    };
    for (const auto& c : cases) {
        OBJ_tdst_GameObject* o = Object(c.at.x, c.at.y, c.at.z);
        float distance = 0.0f;
        EXPECT_EQ(WindSource_Reaches(s, o, &distance), c.reached) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_FLOAT_EQ(distance, c.distance);
    }
}

TEST_F(WindAtWork, AutomaticReceiverTestsOneSourcePerTimeWalkingHoles) {
    WindSource* far = Source(100, 0, 0);  // never reaches the receiver
    WindSource* gone = Source(0, 0, 0);
    WindSource* a = Source(0, -1, 0);
    WindSource* b = Source(1, -2, 0);
    a->st_Wind = {1, 0, 0};
    b->st_Wind = {0, 3, 0};
    for (WindSource* s : {far, gone, a, b}) WindList_Add(WindList_Get(), s);
    WindList_Remove(WindList_Get(), gone);  // a hole in slot 1

    OBJ_tdst_GameObject* o = Object(0, 1, 0);
    WindReceiverAuto* r = WindReceiverAuto_Create();
    r->f_Time = -1.0f;
    MATH_tdst_Vector w{};
    const struct {
        float time;
        uint32_t tested_slot;
        int has_wind;
    } steps[] = {
        {0.1f, 2, 1},  // the hole skipped: a found
        {0.1f, 2, 1},  // same time: no test
        {0.2f, 3, 1},  // b found too
        {0.3f, 0, 1},  // the far one is not held
        {0.4f, 2, 1},
    };
    for (const auto& s : steps) {
        TIM_gf_CurrentTime = s.time;
        EXPECT_EQ(WindList_GetWind(WindList_Get(), o, r, &w), s.has_wind) << s.time;
        EXPECT_EQ(r->ul_LastSlot, s.tested_slot) << s.time;
        EXPECT_EQ(r->f_Time, s.time);
    }
    EXPECT_FLOAT_EQ(w.x, 0.5f);  // the mean of a and b
    EXPECT_FLOAT_EQ(w.y, 1.5f);
    EXPECT_EQ(a->l_RefCount, 2);
    EXPECT_EQ(far->l_RefCount, 1);

    // The receiver moves out of a's box: a is dropped when next tested.
    MATH_tdst_Vector p{1, 5, 0};
    OBJ_SetPosition(o, &p);
    a->f_HalfWidth = 0.5f;
    TIM_gf_CurrentTime = 0.5f;  // tests b (slot 3): still reached
    WindList_GetWind(WindList_Get(), o, r, &w);
    TIM_gf_CurrentTime = 0.6f;  // far
    WindList_GetWind(WindList_Get(), o, r, &w);
    TIM_gf_CurrentTime = 0.7f;  // a: lost
    ASSERT_EQ(WindList_GetWind(WindList_Get(), o, r, &w), 1);
    EXPECT_EQ(a->l_RefCount, 1);
    EXPECT_FLOAT_EQ(w.y, 3.0f);

    // An empty list: the time still advances and the sources stay.
    WindList_Free();
    WindList_Create();
    TIM_gf_CurrentTime = 0.8f;
    ASSERT_EQ(WindList_GetWind(WindList_Get(), o, r, &w), 1);
    EXPECT_EQ(r->f_Time, 0.8f);
    EXPECT_FLOAT_EQ(w.y, 3.0f);
    WindReceiver_Destroy(r);
}

TEST_F(WindAtWork, ReceiverKindsAnswerAsTheyShould) {
    MATH_tdst_Vector w{7, 7, 7};
    EXPECT_EQ(WindList_GetWind(WindList_Get(), nullptr, nullptr, &w), 0);
    WindReceiver none{};
    EXPECT_EQ(WindList_GetWind(WindList_Get(), nullptr, &none, &w), 0);
    WindSource* s = Source(0, 0, 0);
    s->st_Wind = {0, 0, 2};
    WindReceiverLinked* linked = WindReceiverLinked_Create();
    linked->pst_Source = s;
    WindSource_AddRef(s);
    ASSERT_EQ(WindList_GetWind(WindList_Get(), nullptr, linked, &w), 1);
    EXPECT_EQ(w.z, 2.0f);
    WindReceiver_Destroy(linked);
}

TEST_F(WindAtWork, TheWindFieldApplyUpdatesItsSource) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_WindField, nullptr);
    owner->pst_Extended->pst_Modifiers = m;
    MDF_ReinitChain(owner);
    TIM_gf_CurrentTime = 1.0f;
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_FLOAT_EQ(static_cast<MDF_tdst_WindField*>(m->p_Data)->pst_Source->st_Wind.y, 1.0f);
    owner->pst_Extended->pst_Modifiers = nullptr;
    MDF_Delete(m);
}

}  // namespace
}  // namespace mdftest
