// Two-bone solves: the modifier triangle with its reach limit, the limited
// solve's guards, and the bare solve for targets out of reach.
#include <cmath>

#include "ActionsFixture.h"

namespace acttest {
namespace {

// Places chains of objects along the x axis, where expected positions can be worked out by hand.
class TwoBone : public ActionsTest {
protected:
    // Puts an object at a world position, under a father if one is given. The link has to be set
    // before the local matrix is computed, because that matrix is relative to the father; the
    // world position then stays the one asked for.
    OBJ_tdst_GameObject* At(float x, float y, float z, OBJ_tdst_GameObject* father = nullptr) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                                                       (father ? uint32_t{OBJ_C_IdentityFlag_Hierarchy} : 0u));
        owned_.push_back(o);
        o->pst_Matrices[0].T = {x, y, z};
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        if (father) {
            OBJ_pst_GetLink(o)->pst_Father = OBJ_pst_GetLink(o)->pst_FatherInit = father;
            OBJ_ComputeLocalFromGlobal(o);
        }
        return o;
    }
    static float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, a.z - b.z};
        return MATH_fNormVector(&d);
    }
};

// The chain is 5 + 5 = 10 long and the end stands exactly at full stretch. It is pulled in to 95
// percent, 9.5, which leaves the middle at half of that along the line and slightly off it. Only
// the distance from the axis is checked, not the side to which the chain bends.
TEST_F(TwoBone, TypeThreePullsTheEndInAndPlacesTheMiddle) {
    OBJ_tdst_GameObject* root = At(0, 0, 0);
    OBJ_tdst_GameObject* middle = At(5, 0, 0);
    OBJ_tdst_GameObject* end = At(10, 0, 0);
    MDF_tdst_TwoBoneIK data{};
    data.st_Root.pst_Object = root;
    data.st_End.pst_Object = end;
    data.f_Length1 = data.f_Length2 = 5.0f;
    MDF_TwoBoneIK_Solve(&data, middle);
    EXPECT_NEAR(end->pst_Matrices[0].T.x, 9.5f, 1e-4f);
    const MATH_tdst_Vector& m = middle->pst_Matrices[0].T;
    EXPECT_NEAR(m.x, 4.75f, 1e-4f);
    EXPECT_NEAR(std::sqrt(m.y * m.y + m.z * m.z), std::sqrt(25.0f - 4.75f * 4.75f), 1e-3f);  // about 1.56
    EXPECT_NEAR(Distance(m, root->pst_Matrices[0].T), 5.0f, 1e-3f);
}

// With root and end in one spot there is no direction to solve along, and normalising a zero
// vector would spread NaN into the matrices. The middle must stay where it was.
TEST_F(TwoBone, RootAndEndAtOnePlaceMoveNothing) {
    OBJ_tdst_GameObject* root = At(1, 1, 1);
    OBJ_tdst_GameObject* middle = At(3, 1, 1);
    OBJ_tdst_GameObject* end = At(1, 1, 1);
    MDF_tdst_TwoBoneIK data{};
    data.st_Root.pst_Object = root;
    data.st_End.pst_Object = end;
    data.f_Length1 = data.f_Length2 = 2.0f;
    MDF_TwoBoneIK_Solve(&data, middle);
    EXPECT_FLOAT_EQ(middle->pst_Matrices[0].T.x, 3.0f);
    EXPECT_FALSE(std::isnan(middle->pst_Matrices[0].Ix));
}

// Resolve starts at the end object and finds the middle through the father links, then takes both
// lengths from the current positions, here 2 and 2. Without a father the middle stays null.
TEST_F(TwoBone, LimitedSolveGuards) {
    struct Case {
        const char* name;
        float limit;
        bool fathered;
        bool moves;
    };
    const Case cases[] = {
        {"solves", 0.5f, true, true},
        {"limit 0 does nothing", 0.0f, true, false},
        {"an owner without father stays unresolved", 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* root = At(0, 0, 0);
        OBJ_tdst_GameObject* middle = At(2, 0, 0, root);
        OBJ_tdst_GameObject* end = c.fathered ? At(4, 0, 0, middle) : At(4, 0, 0);
        MDF_tdst_TwoBoneIKLimited data{};
        data.f_Limit = c.limit;
        MDF_TwoBoneIKLimited_Resolve(end, &data);
        EXPECT_EQ(data.pst_Middle != nullptr, c.fathered);
        if (c.fathered) {
            EXPECT_NEAR(data.f_Length1, 2.0f, 1e-5f);
            EXPECT_NEAR(data.f_Length2, 2.0f, 1e-5f);
        }
        // Called in the unresolved case too, where it has to leave the end alone.
        MDF_TwoBoneIKLimited_Solve(&data);
        // The reach (4) is capped at half the chain: the end comes in to 2.
        EXPECT_EQ(std::fabs(end->pst_Matrices[0].T.x - 4.0f) > 1e-3f, c.moves);
        if (c.moves) {
            EXPECT_NEAR(end->pst_Matrices[0].T.x, 2.0f, 1e-3f);
        }
    }
}

// The bare solve works on plain matrices and has no reach limit. For a target at 20 with two
// lengths of 5 it takes the root of the absolute value, so the middle lands about 8.66 off the
// line. The lengths are not kept there: the middle is about 13.2 from the root.
TEST_F(TwoBone, BareSolveOutOfReachStillPlacesTheMiddle) {
    MATH_tdst_Matrix r, m, t;
    MATH_SetIdentityMatrix(&r);
    MATH_SetIdentityMatrix(&m);
    MATH_SetIdentityMatrix(&t);
    t.T = {20, 0, 0};
    ANI_TwoBoneSolve(&r, &m, &t, 5, 5);
    // x = 10, h = sqrt(|25 - 100|): the middle stands off the line, no NaN.
    EXPECT_NEAR(m.T.x, 10.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(m.T.y * m.T.y + m.T.z * m.T.z), std::sqrt(75.0f), 1e-2f);
    for (float f : {r.Ix, r.Jy, r.Kz, m.Ix, m.Jy, m.Kz}) EXPECT_FALSE(std::isnan(f));
}

}  // namespace
}  // namespace acttest
