/*
 * Checks who keeps a wind source alive and when receivers can read it, then the noise function on
 * its own. A source starts with one reference, its creator's; a receiver adds its own when it
 * takes the source and gives it back when it lets go. That is why the tests read l_RefCount after
 * each hand-over. Sources are listed through MDF_ReinitChain or WindList_Add, and a receiver must
 * be given one before WindReceiver_GetWind returns 1.
 */
#include <cmath>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "ModifiersFixture.h"

namespace mdftest {
namespace {

using namespace mdftools;
using Wind = ModifiersTest;

// The cast is unchecked, so m must be a wind field modifier. The pointer is borrowed: no reference
// is added.
WindSource* SourceOf(const MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_WindField*>(m->p_Data)->pst_Source; }

void SetWind(WindSource* s, float x, float y, float z) {
    s->st_Wind.x = x;
    s->st_Wind.y = y;
    s->st_Wind.z = z;
}

TEST_F(Wind, ReinitEntersTheSourceAndDestroyTakesItOut) {
    owner->pst_Matrices[0].T.z = 5.0f;
    owner->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_WindField, nullptr);
    // MDF_ReinitChain is handed only the owner, so the modifier has to hang on it first.
    owner->pst_Extended->pst_Modifiers = m;
    WindSource* s = SourceOf(m);
    EXPECT_EQ(WindList_Get()->i_NbElems, 0);
    MDF_ReinitChain(owner);
    MDF_ReinitChain(owner);  // entered once
    EXPECT_EQ(WindList_Get()->i_NbElems, 1);
    EXPECT_EQ(WindList_Get()->p_Table[0], s);
    EXPECT_EQ(s->pst_Owner, owner);
    // The frame is the inverse of the owner's matrix: a move of +5 along z becomes -5.
    EXPECT_FLOAT_EQ(s->st_InverseFrame.T.z, -5.0f);
    EXPECT_EQ(s->l_RefCount, 1);  // the list takes no reference
    // Unhooked before the delete, so the owner keeps no pointer to a freed modifier.
    owner->pst_Extended->pst_Modifiers = nullptr;
    MDF_Delete(m);
    EXPECT_EQ(WindList_Get()->i_NbElems, 0);
}

TEST_F(Wind, ARemovedSourceLeavesAHoleAndTheListGrows) {
    WindSource* s[6];
    for (WindSource*& x : s) x = WindSource_Create(nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(WindList_Add(WindList_Get(), s[i]), i);
    EXPECT_EQ(WindList_Add(WindList_Get(), s[2]), 2);  // present already
    WindList_Remove(WindList_Get(), s[1]);
    EXPECT_TRUE(TAB_IsFreeSlot(WindList_Get()->p_Table[1]));  // a hole
    // Later entries do not shift into the hole, so indices already handed out stay valid.
    EXPECT_EQ(WindList_Get()->p_Table[5], s[5]);
    WindList_Remove(WindList_Get(), s[5]);
    // Removing the last entry pulls the end back from 6 to 5; the hole at index 1 still counts.
    EXPECT_EQ(WindList_Get()->p_NextElem - WindList_Get()->p_Table, 5);
    for (WindSource* x : s) WindSource_Release(x);
}

TEST_F(Wind, ACopyHasItsOwnSourceAndCount) {
    MDF_tdst_Modifier* m = nullptr;
    ASSERT_GT(Load({{MDF_C_Type_WindField, 0, WindFieldBlock({})}}, Form::File, &m), 0);
    MDF_tdst_Modifier* copy = MDF_Create(owner, MDF_C_Type_WindField, m->p_Data);
    EXPECT_NE(SourceOf(copy), SourceOf(m));
    EXPECT_EQ(SourceOf(copy)->l_RefCount, 1);
    // The field values come over from the loaded data; only the source and its count are new.
    EXPECT_FLOAT_EQ(SourceOf(copy)->f_HalfWidth, 4.0f);
    Free(m);
    Free(copy);
}

TEST_F(Wind, ALinkedReceiverOutlivesTheModifierItsSourceCameFrom) {
    OBJ_tdst_GameObject* breeze = OBJ_GameObject_Create(0x2000);
    MDF_tdst_Modifier* m = MDF_Create(breeze, MDF_C_Type_WindField, nullptr);
    breeze->pst_Extended->pst_Modifiers = m;
    WindSource* s = SourceOf(m);
    SetWind(s, 1, 2, 3);

    WindReceiverLinked* r = WindReceiverLinked_Create();
    MATH_tdst_Vector w{};
    EXPECT_EQ(WindReceiver_GetWind(r, &w), 0);  // nothing linked
    // The link names the object, not a source; the refresh finds the source through the object's
    // modifier.
    r->pst_Linked = breeze;
    WindReceiver_Refresh(r);
    EXPECT_EQ(s->l_RefCount, 2);
    WindReceiver_Refresh(r);  // takes it again, releasing the one it held
    EXPECT_EQ(s->l_RefCount, 2);
    ASSERT_EQ(WindReceiver_GetWind(r, &w), 1);
    EXPECT_FLOAT_EQ(w.y, 2.0f);

    OBJ_GameObject_Remove(breeze, 0);  // the modifier goes; the source stays held
    EXPECT_EQ(s->l_RefCount, 1);
    // Read from the held source, with no refresh since the object went.
    ASSERT_EQ(WindReceiver_GetWind(r, &w), 1);
    EXPECT_FLOAT_EQ(w.z, 3.0f);
    WindReceiver_Destroy(r);  // the last reference: the source is freed (ASan sees a leak otherwise)
}

TEST_F(Wind, AutomaticReceiverHoldsTwoSourcesAndReleasesWhatItReplaces) {
    WindSource* a = WindSource_Create(nullptr);
    WindSource* b = WindSource_Create(nullptr);
    WindSource* c = WindSource_Create(nullptr);
    SetWind(a, 2, 0, 0);
    SetWind(b, 0, 4, 0);
    WindReceiverAuto* r = WindReceiverAuto_Create();
    EXPECT_EQ(WindReceiver_Kind(r), WindReceiver_C_Auto);
    MATH_tdst_Vector w{};
    EXPECT_EQ(WindReceiver_GetWind(r, &w), 0);

    EXPECT_EQ(WindReceiverAuto_Add(r, a), 2);  // into the second place
    EXPECT_EQ(WindReceiverAuto_Add(r, a), 1);  // held once, one reference
    EXPECT_EQ(a->l_RefCount, 2);
    ASSERT_EQ(WindReceiver_GetWind(r, &w), 1);
    EXPECT_FLOAT_EQ(w.x, 2.0f);
    EXPECT_EQ(WindReceiverAuto_Add(r, b), 2);  // the first place
    ASSERT_EQ(WindReceiver_GetWind(r, &w), 1);
    // Both places count equally: x is (2 + 0) / 2 = 1 and y is (0 + 4) / 2 = 2.
    EXPECT_FLOAT_EQ(w.x, 1.0f);  // the mean
    EXPECT_FLOAT_EQ(w.y, 2.0f);

    // Both full: c replaces b, whose reference goes back.
    EXPECT_EQ(WindReceiverAuto_Add(r, c), 2);
    EXPECT_EQ(b->l_RefCount, 1);
    EXPECT_EQ(c->l_RefCount, 2);
    WindReceiverAuto_Remove(r, a);
    EXPECT_EQ(a->l_RefCount, 1);
    WindReceiver_Refresh(r);
    // A refresh empties the automatic receiver, so c drops from 2 to 1 and sources must be added
    // again afterwards.
    EXPECT_EQ(c->l_RefCount, 1);
    EXPECT_EQ(WindReceiver_GetWind(r, &w), 0);
    WindReceiver_Destroy(r);
    for (WindSource* s : {a, b, c}) WindSource_Release(s);
}

TEST_F(Wind, ReceiversComeFromTheObjectFile) {
    struct Case {
        uint8_t extra;
        std::vector<uint8_t> data;
        uint32_t kind;
    } cases[] = {
        {0x10, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, WindReceiver_C_Linked},
        {0x20, {}, WindReceiver_C_Auto},
        {0x00, {}, WindReceiver_C_None},
    };
    uint32_t key = 0x2B000100;
    for (const Case& c : cases) {
        worldtools::GaoDesc d;
        d.identity = 0x2000;
        d.extraFlags = c.extra;
        d.targetLinkData = c.data;
        AddGao(key++, d);
    }
    Open();
    // Starts again at the first key, so that each object meets the case it was written from.
    key = 0x2B000100;
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = LoadObject(key++);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(WindReceiver_Kind(o->pst_Extended->pst_WindReceiver), c.kind);
        if (c.kind == WindReceiver_C_Linked) {
            EXPECT_EQ(static_cast<WindReceiverLinked*>(o->pst_Extended->pst_WindReceiver)->pst_Linked, nullptr);
        }
        OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(Wind, PerlinNoiseIsZeroAtWholeNumbersAndRepeatsEvery256) {
    float largest = 0.0f;
    for (int i = -300; i <= 300; ++i) {
        EXPECT_EQ(MDF_PerlinNoise1D(static_cast<float>(i)), 0.0f) << i;
        // Off the whole numbers, where the noise is zero and the comparisons below would prove
        // nothing.
        const float x = static_cast<float>(i) + 0.37f;
        EXPECT_NEAR(MDF_PerlinNoise1D(x), MDF_PerlinNoise1D(x + 256.0f), 1e-3f) << i;
        largest = std::max(largest, std::fabs(MDF_PerlinNoise1D(x)));
        // Continuous: close inputs give close values.
        EXPECT_NEAR(MDF_PerlinNoise1D(x), MDF_PerlinNoise1D(x + 0.001f), 0.01f);
    }
    // Without this lower bound, a function returning zero everywhere would pass.
    EXPECT_GT(largest, 0.05f);
    EXPECT_LE(largest, 1.0f);
}

}  // namespace
}  // namespace mdftest
