// Particles drawn as copies of an object, turned by their three angle words;
// and the generator's update that lets anchored particles go.

#include <cmath>

#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "ParticleFixture.h"

namespace parttest {
namespace {

using gobjtools::ParticleGeneratorDesc;

constexpr float kTwoPi = 6.2831855f;

// The object's matrix at each of its draws.
std::vector<MATH_tdst_Matrix>& Matrices() {
    static std::vector<MATH_tdst_Matrix> m;
    return m;
}
OBJ_tdst_GameObject* g_copied = nullptr;
void RecordCopy(OBJ_tdst_GameObject* o) {
    if (o == g_copied) Matrices().push_back(o->pst_Matrices[0]);
}

// Row vector times the 3x3 part of m (rows are the images of the axes).
MATH_tdst_Vector Times(const MATH_tdst_Vector& v, const MATH_tdst_Matrix& m) {
    const MATH_tdst_Vector i = MATH_GetRowI(&m), j = MATH_GetRowJ(&m), k = MATH_GetRowK(&m);
    return {v.x * i.x + v.y * j.x + v.z * k.x, v.x * i.y + v.y * j.y + v.z * k.y, v.x * i.z + v.y * j.z + v.z * k.z};
}

class ObjectParticles : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        saved_render_ = GraphicObjectTypeTable[GOBJ_C_Type_Text].pfn_Render;
        GraphicObjectTypeTable[GOBJ_C_Type_Text].pfn_Render = RecordCopy;
        Matrices().clear();
    }
    void TearDown() override {
        GraphicObjectTypeTable[GOBJ_C_Type_Text].pfn_Render = saved_render_;
        g_copied = nullptr;
        ParticleTest::TearDown();
    }
    void (*saved_render_)(OBJ_tdst_GameObject*) = nullptr;
};

// Each particle turns the object about X by its first angle, then about Y by
// the second and about Z by the third, before the object's own orientation;
// all three words 0 keep that orientation. The object stands at the particle,
// scaled by the particle's size, and gets its matrix back afterwards.
TEST_F(ObjectParticles, ACopyIsTurnedByThreeAnglesInOrderXYZ) {
    ParticleGeneratorDesc d;
    d.nb_particles = 8;
    d.flags |= PART_C_Objects;
    d.param[8] = d.param[9] = 0.5f;
    d.param[12] = d.param[13] = 2.0f;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    // The copied object: turned an eighth about Z, scaled by 2, at (9, 9, 9).
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    objects_.push_back(copy);
    TextObject2D* shape = TXO_Create();
    copy->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&shape->st_Header);
    MATH_tdst_Matrix& own = copy->pst_Matrices[0];
    MATH_MakeRotationMatrixZ(&own, kTwoPi / 8.0f, 1);
    const MATH_tdst_Vector two{2, 2, 2};
    MATH_SetScale(&own, &two);
    own.T = {9, 9, 9};
    const MATH_tdst_Matrix before = own;
    g->pst_ParticleObject = copy;
    g_copied = copy;

    struct Case {
        uint32_t a1, a2, a3;  // in 1024ths of a turn
    };
    const Case cases[] = {{256, 0, 0}, {0, 256, 0}, {0, 0, 256}, {256, 128, 512}, {100, 700, 33}, {0, 0, 0}};
    ParticleInstance* inst = PART_GetInstance(o);
    for (size_t n = 0; n < std::size(cases); ++n) PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    ParticleSystem& s = System(o);
    ASSERT_EQ(s.uw_NbParticles, std::size(cases));
    ASSERT_NE(s.dul_Extra, nullptr);
    for (size_t n = 0; n < std::size(cases); ++n) {
        Particle& p = s.dst_Particle[n];
        p.ul_Angle = cases[n].a1 << 22;
        s.dul_Extra[2 * n] = cases[n].a2 << 22;
        s.dul_Extra[2 * n + 1] = cases[n].a3 << 22;
        p.st_Pos = {static_cast<float>(n), 1.0f, 2.0f};
    }
    PART_DrawObjects(o);
    ASSERT_EQ(Matrices().size(), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        const Particle& p = s.dst_Particle[n];
        float factor;
        PART_ParticleColor(g, &p, &factor);
        const float size = p.f_Width * factor;
        const MATH_tdst_Matrix& m = Matrices()[n];
        MATH_tdst_Matrix rx, ry, rz;
        MATH_MakeRotationMatrixX(&rx, static_cast<float>(cases[n].a1) * kTwoPi / 1024.0f, 1);
        MATH_MakeRotationMatrixY(&ry, static_cast<float>(cases[n].a2) * kTwoPi / 1024.0f, 1);
        MATH_MakeRotationMatrixZ(&rz, static_cast<float>(cases[n].a3) * kTwoPi / 1024.0f, 1);
        const MATH_tdst_Vector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const MATH_tdst_Vector rows[3] = {MATH_GetRowI(&m), MATH_GetRowJ(&m), MATH_GetRowK(&m)};
        for (int a = 0; a < 3; ++a) {
            const MATH_tdst_Vector want = Times(Times(Times(Times(axes[a], rx), ry), rz), before);
            EXPECT_NEAR(rows[a].x, want.x, 1e-4f) << a;
            EXPECT_NEAR(rows[a].y, want.y, 1e-4f) << a;
            EXPECT_NEAR(rows[a].z, want.z, 1e-4f) << a;
        }
        MATH_tdst_Vector scale;
        MATH_GetScale(&scale, &m);
        EXPECT_NEAR(scale.x, 2.0f * size, 1e-5f);
        EXPECT_NEAR(scale.z, 2.0f * size, 1e-5f);
        EXPECT_EQ(m.T.x, p.st_Pos.x);
        EXPECT_EQ(m.T.z, p.st_Pos.z);
    }
    // A quarter turn about X then Y differs from Y then X: the first case
    // maps the X axis to itself, the second maps it away.
    EXPECT_NEAR(MATH_GetRowI(&Matrices()[0]).z, 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(MATH_GetRowI(&Matrices()[1]).z), 0.9f);
    // The object has its own matrix back.
    EXPECT_EQ(copy->pst_Matrices[0].T.x, 9.0f);
    EXPECT_NEAR(MATH_GetRowI(&copy->pst_Matrices[0]).x, MATH_GetRowI(&before).x, 1e-6f);
}

// The update is the release of anchored particles: a free particle keeps its
// speed, the swirl mode gives it swirl coordinates; other graphic objects
// are left alone.
TEST_F(ObjectParticles, TheUpdateLetsAnchoredParticlesGo) {
    ParticleGeneratorDesc d;
    d.nb_particles = 4;
    d.param[8] = d.param[9] = 0.5f;
    d.param[12] = d.param[13] = 2.0f;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    ParticleSystem& s = System(o);
    ASSERT_EQ(s.uw_NbParticles, 1);
    Particle& p = s.dst_Particle[0];
    p.st_Pos = {3, 4, 5};
    p.st_Speed = {1, 2, 3};
    TextObject2D* other = TXO_Create();
    PART_Update(&other->st_Header, inst, 1);
    EXPECT_EQ(p.st_Speed.x, 1.0f);
    PART_Update(nullptr, inst, 1);
    EXPECT_EQ(p.st_Speed.y, 2.0f);
    // A free particle keeps its speed; the swirl mode turns it into (radius / a, a, z).
    PART_Update(&g->st_Header, inst, 0);
    EXPECT_EQ(p.st_Speed.z, 3.0f);
    g->uc_MotionMode = 1;
    MATH_SetIdentityMatrix(&g->st_WorkMatrix);
    PART_Update(&g->st_Header, inst, 1);
    const float a = std::atan2(4.0f, 3.0f) + 4.0f * 3.14159265f;
    EXPECT_NEAR(p.st_Speed.y, a, 1e-4f);
    EXPECT_NEAR(p.st_Speed.x, 5.0f / a, 1e-4f);
    EXPECT_EQ(p.st_Speed.z, 5.0f);
    GOBJ_CallRelease(&other->st_Header);
}

}  // namespace
}  // namespace parttest
