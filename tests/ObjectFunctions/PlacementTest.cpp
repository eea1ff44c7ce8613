// The shared rules of the object functions (target, spreading over an
// event, the three refreshes, attachments, the reference matrix, the
// dynamics and sector notices) and the placement functions.

#include <cmath>
#include <functional>

#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "ObjectFixture.h"

namespace objtest {
namespace {

using Placement = ObjectTest;

TEST_F(Placement, DotActsOnTheTargetForOneCallOnly) {
    OBJ_tdst_GameObject* other = Make(0);
    // Run sets the target once, before the walk. The first 8102 uses it up and places other at (1,
    // 2, 3); the target then goes back to the fixture's object, so the second 8102 places that one
    // at (4, 5, 6).
    Run(other, Vec(1, 2, 3) + "func 8102\n" + Vec(4, 5, 6) + "func 8102\n");
    EXPECT_EQ(M(other).T.x, 1.0f);
    EXPECT_EQ(M(object).T.x, 4.0f);
    EXPECT_EQ(AI_gpst_TargetGameObject, object);
}

TEST_F(Placement, AMoveSpreadsOverTheScriptEventItRunsIn) {
    OBJ_tdst_GameObject* o = Make(0);
    // A 30-frame event (0.5 s) played in steps of 1/60 s.
    EVE_Event event{30, 0, 0};
    // The context keeps a pointer to this local event, so changing uw_NumFrames further down takes
    // effect without setting the context again.
    EVE_gpst_Context->pst_CurrentEvent = &event;
    EVE_gpst_Context->f_TimeSpent = 1.0f / 60.0f;
    ENG_gb_EventTracksRunning = 1;
    // Each step applies the step's share of the event: 1/60 s out of 0.5 s is 1/30, so 3 becomes
    // 0.1 per step and 30 steps add up to 3.
    AI_Function* f = Function(Vec(3, 0, 0) + "func 8100\n");
    for (int step = 1; step <= 30; ++step) {
        // The target has to be set again before each walk, because the function called in the walk
        // before has used it up.
        AI_gpst_TargetGameObject = o;
        Walk(f);
        if (step == 1) {
            EXPECT_NEAR(M(o).T.x, 0.1f, 1e-6f);
        }
    }
    EXPECT_NEAR(M(o).T.x, 3.0f, 1e-4f);
    // A rotation of 1 radian over a 60-frame event turns by 1 radian.
    event.uw_NumFrames = 60;
    // At 60 frames the event lasts 1 s, so each call turns by 1/60 radian. The C function takes
    // its object as an argument and needs no target. The angle is then read from where the X axis
    // points.
    for (int step = 0; step < 60; ++step) AI_EvalFunc_OBJRotateLocalZ_C(o, 1.0f);
    EXPECT_NEAR(std::atan2(M(o).Iy, M(o).Ix), 1.0f, 1e-4f);
    // Outside the event pass the amount is used whole.
    ENG_gb_EventTracksRunning = 0;
    AI_gpst_TargetGameObject = o;
    // The same node list now adds its full 3 in one walk, on top of the 3 already travelled, which
    // gives 6.
    Walk(f);
    EXPECT_NEAR(M(o).T.x, 6.0f, 1e-4f);
}

TEST_F(Placement, TheThreeRefreshesOfAWorldMatrix) {
    OBJ_tdst_GameObject* root = Make(kBase, V(10, 0, 0));
    OBJ_tdst_GameObject* child = Make(kBase, V(11, 0, 0));
    OBJ_tdst_GameObject* grandchild = Make(kBase, V(11, 1, 0));
    Attach(child, root);
    Attach(grandchild, child);
    // The root moves and turns a quarter about Z; nothing has updated the children.
    MATH_RotateMatrixLocalZ(&M(root), static_cast<float>(M_PI / 2));
    // Writing through M changes the root's stored matrix alone, so both descendants are now stale.
    // The child's local offset (1, 0, 0) turns into (0, 1, 0), which puts it at (20, 1, 0) once
    // refreshed.
    M(root).T = V(20, 0, 0);
    // From the father: one step.
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(child, &p);
    EXPECT_NEAR(p.x, 20.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    // From the chain: the grandchild's sight follows the root's turn
    // although its father's stored matrix is the one just refreshed.
    M(child) = MATH_tdst_Matrix{};
    MATH_tdst_Vector s;
    // The child's stored matrix was just wiped, so a refresh from the direct father alone would
    // give a wrong result. Only composing from the root down gives 19: the child at (20, 1, 0)
    // plus the local offset (0, 1, 0) turned into (-1, 0, 0).
    AI_EvalFunc_OBJSightGet_C(grandchild, &s);
    EXPECT_NEAR(s.x, 1.0f, 1e-5f);  // minus the turned Y axis
    EXPECT_NEAR(M(grandchild).T.x, 19.0f, 1e-5f);

    // A bone-chain member: the composed placement, whatever it stores.
    OBJ_tdst_GameObject* bone = Make(kBase | OBJ_C_IdentityFlag_Bone, V(0, 0, 0));
    OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, bone->ul_IdentityFlags);
    // The father is written straight into the link instead of going through the attach function,
    // so no local matrix is derived from the placement and the test has to fill it in by hand.
    OBJ_pst_GetLink(bone)->pst_Father = root;
    MATH_tdst_Matrix& local = *OBJ_GetLocalMatrix(bone);
    MATH_SetIdentityMatrix(&local);
    local.T = V(0, 2, 0);
    // Writing T directly does not touch the type word, so the translation bit has to be added to
    // match.
    local.ul_Type |= MATH_Ci_TypeTranslation;
    MATH_tdst_Matrix stale{};
    stale.T = V(-99, -99, -99);
    M(bone) = stale;
    AI_EvalFunc_OBJPosGet_C(bone, &p);
    // The local offset (0, 2, 0) turned a quarter about Z is (-2, 0, 0), and from the root at x 20
    // that gives (18, 0, 0). The -99 values would show up here if the stored matrix were read.
    EXPECT_NEAR(p.x, 18.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    AI_EvalFunc_OBJSightGet_C(bone, &s);
    EXPECT_NEAR(s.x, 1.0f, 1e-5f);
    // Unlike the grandchild, whose stored matrix was refreshed by the getter, the bone must keep
    // its stored matrix byte for byte: the getters compose the result without writing it back.
    EXPECT_EQ(std::memcmp(&M(bone), &stale, sizeof stale), 0);
}

TEST_F(Placement, TurningAnAttachedObjectKeepsItsLocalTranslationBitForBit) {
    OBJ_tdst_GameObject* father = Make(kBase, V(1.3f, -2.7f, 0.9f));
    // With the father turned about two axes by uneven angles, taking the local translation out of
    // the world matrix again would be likely to change its last bits, which the byte comparison
    // below would catch.
    MATH_RotateMatrixLocalZ(&M(father), 0.77f);
    MATH_RotateMatrixLocalX(&M(father), 0.31f);
    OBJ_tdst_GameObject* o = Make(kBase, V(2.1f, 0.4f, 1.7f));
    Attach(o, father);
    const MATH_tdst_Vector before = OBJ_GetLocalMatrix(o)->T;
    const MATH_tdst_Vector sight = V(0.3f, 0.8f, 0.1f), banking = V(0.1f, 0.0f, 1.0f);
    const std::function<void()> turns[] = {
        [&] { AI_EvalFunc_OBJSightSet_C(o, &sight); },
        [&] { AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &banking); },
        [&] { AI_EvalFunc_OBJBankingSet_C(o, &banking); },
        [&] { AI_EvalFunc_OBJBankingSightSet_C(o, &banking, &sight); },
        [&] { AI_EvalFunc_OBJRotateLocalZ_C(o, 0.4f); },
        [&] {
            const MATH_tdst_Vector a = V(0.2f, 0.1f, -0.3f);
            AI_EvalFunc_OBJRotateLocal_C(o, &a);
        },
    };
    // The turns pile up on the same object and each is compared with the one translation saved at
    // the start, so the printed index of the first failure names the turn that changed it.
    for (size_t i = 0; i < std::size(turns); ++i) {
        turns[i]();
        EXPECT_EQ(std::memcmp(&OBJ_GetLocalMatrix(o)->T, &before, sizeof before), 0) << i;
    }
    // The father did not move.
    EXPECT_EQ(M(father).T.x, 1.3f);
}

TEST_F(Placement, TheReferenceMatrixFollowsRotationsAndZeroTurnsTouchNothing) {
    OBJ_tdst_GameObject* o = Make(kBase);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtraMatrix, o->ul_IdentityFlags);
    MATH_tdst_Matrix* ref = OBJ_GetSecondMatrix(o);
    ASSERT_NE(ref, nullptr);
    MATH_SetIdentityMatrix(ref);
    ref->T = V(5, 0, 0);
    const MATH_tdst_Matrix world_before = M(o), ref_before = *ref;
    // Rotations by 0 return at once: not even the type words change.
    AI_EvalFunc_OBJRotateLocalX_C(o, 0.0f);
    AI_EvalFunc_OBJRotateWorldY_C(o, 0.0f);
    EXPECT_EQ(std::memcmp(&M(o), &world_before, sizeof world_before), 0);
    EXPECT_EQ(std::memcmp(ref, &ref_before, sizeof ref_before), 0);
    // RotateLocal (0, a, 0) is RotateLocalY (a), on both matrices.
    MATH_tdst_Matrix expected = M(o), expected_ref = *ref;
    MATH_RotateMatrixLocalY(&expected, 0.6f);
    MATH_RotateMatrixLocalY(&expected_ref, 0.6f);
    const MATH_tdst_Vector a = V(0, 0.6f, 0);
    // The byte comparison also covers the type words, so the zero X and Z parts must leave no
    // trace: going through a rotation by 0 for them could already make the result differ from a
    // single Y turn.
    AI_EvalFunc_OBJRotateLocal_C(o, &a);
    EXPECT_EQ(std::memcmp(&M(o), &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(ref, &expected_ref, sizeof expected_ref), 0);
}

TEST_F(Placement, MovesTellDynamicsAndThePlayerForgetsItsSector) {
    OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Dyna);
    ASSERT_NE(o->pst_Base->pst_Dyna, nullptr);
    // The flags are cleared before each call, so a bit found afterwards comes from that call. A
    // translation sets the notice bit, while a rotation leaves the word at 0.
    o->pst_Base->pst_Dyna->ul_DynFlags = 0;
    const MATH_tdst_Vector v = V(1, 0, 0);
    AI_EvalFunc_OBJTranslate_C(o, &v);
    EXPECT_NE(o->pst_Base->pst_Dyna->ul_DynFlags & 0x800000u, 0u);
    o->pst_Base->pst_Dyna->ul_DynFlags = 0;
    AI_EvalFunc_OBJRotateLocalZ_C(o, 1.0f);
    EXPECT_EQ(o->pst_Base->pst_Dyna->ul_DynFlags, 0u);

    WOR_tdst_Sector sector{};
    WOR_gpst_CurrentSector = &sector;
    AI_EvalFunc_OBJPosSet_C(o, &v);
    EXPECT_EQ(WOR_gpst_CurrentSector, &sector);  // not the player
    // The same position is set again, so the only difference from the call before is that o is now
    // the main actor. TearDown empties this slot again.
    AI_gpst_MainActors[0] = o;
    AI_EvalFunc_OBJPosSet_C(o, &v);
    EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);
}

TEST_F(Placement, EdgeCases) {
    OBJ_tdst_GameObject* father = Make(kBase, V(5, 5, 0));
    OBJ_tdst_GameObject* o = Make(kBase, V(6, 5, 0));
    OBJ_tdst_GameObject* other = Make(kBase, V(0, 0, 0));
    Attach(o, father);
    // The cases share father, o and other by reference and run in order, so each one starts from
    // what the earlier ones left. SightAngleTo, for example, relies on other still facing minus Y,
    // which the LookAt case changes later on.
    const struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"PosSet then PosGet on an attached object gives it back; the father stays",
         [&] {
             const MATH_tdst_Vector p = V(7, 8, 9);
             AI_EvalFunc_OBJPosSet_C(o, &p);
             MATH_tdst_Vector q;
             AI_EvalFunc_OBJPosGet_C(o, &q);
             EXPECT_NEAR(q.x, 7, 1e-5f);
             EXPECT_NEAR(q.z, 9, 1e-5f);
             EXPECT_EQ(M(father).T.x, 5.0f);
         }},
        {"SightAngleTo with flat ignores height",
         [&] {
             const MATH_tdst_Vector above = V(0, 0, 2);
             // Flattened, a point straight above has no direction left, so the result is 0 even
             // with the loosest limit, -1.
             EXPECT_EQ(AI_EvalFunc_OBJSightAngleTo_C(other, &above, -1.0f, 10.0f, 1), 0.0f);
             const MATH_tdst_Vector ahead = V(0, -2, 1);  // sight is minus Y
             // Without its height (0, -2, 1) is 2 long, and that length is the result. It lies
             // within the range of 10 but beyond the 1.5 of the next call, which gives 0.
             EXPECT_NEAR(AI_EvalFunc_OBJSightAngleTo_C(other, &ahead, 0.9f, 10.0f, 1), 2.0f, 1e-6f);
             EXPECT_EQ(AI_EvalFunc_OBJSightAngleTo_C(other, &ahead, 0.9f, 1.5f, 1), 0.0f);
         }},
        {"DistanceSquared reads the positions before the hierarchy update",
         [&] {
             M(father).T = V(100, 0, 0);
             const float d = AI_EvalFunc_OBJDistanceSquared_C(o, other);
             // As other stands at the origin, the squared distance is the squared length of o's
             // own position. After the first case that is (7, 8, 9), so 49 + 64 + 81 = 194;
             // following the father to x 100 would have put o at x 102, hence the check against
             // 50.
             EXPECT_NEAR(d, M(o).T.x * M(o).T.x + M(o).T.y * M(o).T.y + M(o).T.z * M(o).T.z, 1e-3f);
             EXPECT_LT(M(o).T.x, 50.0f);
             EXPECT_EQ(AI_EvalFunc_OBJDistanceSquared_C(o, nullptr), 0.0f);
         }},
        {"UniformScaleGet gives the largest factor",
         [&] {
             Run(other, Vec(1, 2, 3) + "func 8126\n");
             Run(other, "func 8129\n");
             EXPECT_EQ(TopFloat(), 3.0f);
             Run(other, "func 8127\n");
             EXPECT_EQ(TopVector().y, 2.0f);
         }},
        {"LookAt of an object at the same place leaves the orientation",
         [&] {
             OBJ_tdst_GameObject* twin = Make(kBase, M(other).T);
             const MATH_tdst_Matrix before = M(other);
             // Both positions are equal, so there is no direction to look along and the matrix
             // must stay the same to the byte.
             AI_EvalFunc_OBJLookAtObject_C(other, twin);
             EXPECT_EQ(std::memcmp(&M(other), &before, sizeof before), 0);
             M(twin).T = V(0, 3, 0);
             AI_EvalFunc_OBJLookAtObject_C(other, twin);
             MATH_tdst_Vector s;
             OBJ_SightGet(other, &s);
             // Until this call other faced minus Y, so a sight of plus Y takes a half turn and
             // cannot be left over from before.
             EXPECT_NEAR(s.y, 1.0f, 1e-5f);
         }},
        {"InitialSightGet without an initial matrix gives the null vector",
         [&] {
             Run(other, "func 8166\n");
             const MATH_tdst_Vector v = TopVector();
             EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0);
         }},
        {"Move goes along the object's own axes",
         [&] {
             OBJ_tdst_GameObject* m = Make(kBase, V(1, 1, 0));
             MATH_RotateMatrixLocalZ(&M(m), static_cast<float>(M_PI / 2));
             const MATH_tdst_Vector v = V(2, 0, 0);
             AI_EvalFunc_OBJMove_C(m, &v);
             // After the quarter turn the object's X axis points along world Y, so moving by (2,
             // 0, 0) takes it from (1, 1, 0) to (1, 3, 0).
             EXPECT_NEAR(M(m).T.x, 1.0f, 1e-5f);
             EXPECT_NEAR(M(m).T.y, 3.0f, 1e-5f);
         }},
        {"The local-matrix functions read nothing without a link",
         [&] {
             Run(other, "func 8182\n");
             EXPECT_EQ(TopVector().x, 0.0f);
             const MATH_tdst_Vector p = V(1, 2, 3), x = V(1, 0, 0), s = V(0, -1, 0), z = V(0, 0, 1);
             // Without a link there is no local matrix to fill, so the call leaves the world
             // matrix alone too. For o, which has a link, the same vectors are taken relative to
             // the father.
             AI_EvalFunc_OBJSetMatrix_C(other, &p, &x, &s, &z);
             EXPECT_EQ(M(other).T.x, 0.0f);
             AI_EvalFunc_OBJSetMatrix_C(o, &p, &x, &s, &z);
             Run(o, "func 8182\n");
             EXPECT_EQ(TopVector().y, 2.0f);
             EXPECT_NEAR(M(o).T.x, M(father).T.x + 1, 1e-5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST_F(Placement, NoObjectGivesNullAndChangesNothing) {
    // The vector starts at 9 so that the zero read back shows the getter wrote its output, rather
    // than returning early and leaving it as it was.
    MATH_tdst_Vector v = V(9, 9, 9);
    AI_EvalFunc_OBJPosGet_C(nullptr, &v);
    EXPECT_EQ(v.x, 0.0f);
    AI_EvalFunc_OBJTranslate_C(nullptr, &v);
    AI_EvalFunc_OBJSightSet_C(nullptr, &v);
    EXPECT_EQ(AI_EvalFunc_OBJSightAngleTo_C(nullptr, &v, 0, 1, 0), 0.0f);
    Run(nullptr, "func 8119\n");
    // Even without an object the handler pushes a value of its usual type, so the nodes that
    // follow still find a vector on the stack.
    EXPECT_EQ(TopType(), AI_C_TypeIndex_Vector);
    EXPECT_EQ(TopVector().y, 0.0f);
}

}  // namespace
}  // namespace objtest
