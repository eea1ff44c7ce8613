/*
 * Checks modifier data types by loading byte blocks through the chain loader and reading back the
 * resulting records. One table, rebuilt on request, pairs a built block with the bytes it must
 * consume, the flags it must give and a check of its fields. That table drives three tests: a load
 * followed by copies and deletes, a load of the block one byte short, and a load of the blocks
 * joined in a single chain. The remaining tests cover what the table can't express: defaults
 * without a source, oversized counts, sound ids, the display in use and the objects a copy owns.
 * The modifiers hang on the fixture's owner, and the sound and display globals that a test changes
 * must be put back before it ends.
 */
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "ModifiersFixture.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

namespace mdftest {
namespace {

using namespace mdftools;
using Check = std::function<void(const MDF_tdst_Modifier*)>;

// Casts the untyped data pointer without a check, so T must be the record that belongs to the
// case's type constant; a mismatch would read the wrong layout rather than fail. Types that carry
// no data have a null pointer here, and their checks compare p_Data itself instead of going
// through this.
template <class T>
const T* D(const MDF_tdst_Modifier* m) {
    return static_cast<const T*>(m->p_Data);
}

// Compares with EXPECT rather than ASSERT, so a wrong vector reports all its bad components at
// once. The comparison allows 4 units in the last place, which around an expected 0 leaves
// practically no tolerance.
void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// One row of the table. The consumed count covers the block alone, and the load test adds 8 to it.
// The block must be exactly that long, because the chain test lays whole blocks end to end and the
// next record is looked for where the previous one stopped. The flags are compared with the
// inactive bit masked out.
struct TypeCase {
    std::string name;
    uint32_t type;
    Form form;
    Bytes block;
    uint32_t consumed;           // what the format gives for this version and form
    uint32_t flags;              // the modifier's flags after the load
    // Runs up to three times for a row: on the loaded modifier, on a copy once its source is
    // deleted, and on that copy after a second copy has come and gone. It must therefore leave the
    // data unchanged. Checks capture loop variables by value, since they run long after the loop
    // that made them has ended.
    Check loaded;                // the fields loaded, and those left at create's defaults
    bool copy_matches = true;    // a copy made from the loaded data passes `loaded` too
};

// Shared by the three types that embed a pendulum, whose stored values are the same in their
// blocks. The wind factor is the part that depends on the version: 3 when the block holds it, 2
// when create's default stays. The ASSERT leaves just this helper, so a caller carries on with its
// own checks after a wrong limit count.
void PendulumChecks(const MDF_tdst_Pendulum& p, uint32_t limits, float wind) {
    EXPECT_EQ(p.ul_Flags, 0x4u);
    EXPECT_FLOAT_EQ(p.f_PivotFollow, 0.5f);
    EXPECT_FLOAT_EQ(p.f_TimeScale, 2.0f);
    ExpectVec(p.st_Gravity, 0, 0, -5);
    ASSERT_EQ(p.ul_LimitCount, limits);
    if (limits) {
        ExpectVec(p.dst_Limits[0].st_C, 1, 1, 1);
    }
    EXPECT_FLOAT_EQ(p.f_WindFactor, wind);
}

// Builds the rows afresh on each call, so the tests can't affect one another through them. Sizes
// are mostly written out as sums of the format's parts instead of being taken from the built
// block, which makes a builder and a loader that are wrong in the same way still show up. Types
// whose layout depends on the form come first, in both forms; the rest follow.
std::vector<TypeCase> Cases() {
    std::vector<TypeCase> cases;
    for (Form form : {Form::File, Form::Stream}) {
        const bool file = form == Form::File;
        // The suffix is more than a label: the chain test picks rows for its stream chain by
        // whether the name ends in " file". A row built for the file form whose bytes differ in
        // the stream form must carry it, or the stream chain would include a block it can't read.
        const std::string f = file ? " file" : " stream";

        VertexBoneLinkDesc vbl;
        vbl.links = {{1, 2}, {3, 4}};
        // Two links of 8 bytes make the 16, so the block takes 4 + 8 + 16 = 28 bytes in a file and
        // 24 in a stream. The second pair {3, 4} lands as target 3 and source 4, which fixes the
        // order of the two words.
        cases.push_back({"VertexBoneLink" + f, MDF_C_Type_VertexBoneLink, form, VertexBoneLinkBlock(vbl, form),
                         (file ? 4u : 0u) + 8 + 16, 0, [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_VertexBoneLink>(m);
                             EXPECT_EQ(d->pst_Source, nullptr);
                             ASSERT_EQ(d->ul_Count, 2u);
                             EXPECT_EQ(d->dst_Links[1].ul_Target, 3u);
                             EXPECT_EQ(d->dst_Links[1].ul_Source, 4u);
                         }});
        // A type with no data record: in a file the block is still 4 bytes long, in a stream it is
        // empty. The stream row thus consumes 0 bytes and has nothing to cut, which is why the
        // truncation test passes over it. Its null data pointer also means that the later "copy"
        // is a create without a source.
        cases.push_back({"FaceCamera" + f, MDF_C_Type_FaceCamera, form, EmptyBlock(form), file ? 4u : 0u,
                         MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) { EXPECT_EQ(m->p_Data, nullptr); },
                         false});
        cases.push_back({"VertexPhysics" + f, MDF_C_Type_VertexPhysics, form, EmptyBlock(form), file ? 4u : 0u,
                         MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) { EXPECT_EQ(m->p_Data, nullptr); },
                         false});
        cases.push_back({"Shadow" + f, MDF_C_Type_Shadow, form, ShadowBlock({}, form), file ? 68u : 53u, 0,
                         [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_Shadow>(m);
                             EXPECT_EQ(d->ul_Flags, 0x40001u);  // 0x40 cleared
                             EXPECT_EQ(d->l_Texture, -1);       // key 0: no texture
                             EXPECT_FLOAT_EQ(d->f_Param2, 2.5f);
                             EXPECT_FLOAT_EQ(d->f_Param3, 3.5f);
                             EXPECT_EQ(d->ul_Param5, 5u);
                             ExpectVec(d->st_Param6, 6, 7, 8);
                             EXPECT_FLOAT_EQ(d->f_Param8, 10.0f);
                             EXPECT_EQ(d->uc_Param9, 11);
                             EXPECT_EQ(d->pst_Owner, m->pst_GO);
                         }});
        // The number given to the builder is the version, and 266 is one that loads; 265 ends in a
        // fatal error, as a test further down shows. The bytes are consumed, but no data record is
        // made from them.
        cases.push_back({"SoundGen" + f, MDF_C_Type_SoundGen, form, SoundGenBlock(266, form), file ? 192u : 108u,
                         MDF_C_WorldPass, [](const MDF_tdst_Modifier* m) { EXPECT_EQ(m->p_Data, nullptr); }});
        cases.push_back({"Mirror" + f, MDF_C_Type_Mirror, form, MirrorBlock({}, form), file ? 12u : 8u, 0,
                         [](const MDF_tdst_Modifier* m) {
                             EXPECT_EQ(D<MDF_tdst_Mirror>(m)->ul_Flags, 2u);
                             EXPECT_FLOAT_EQ(D<MDF_tdst_Mirror>(m)->f_Plane, 1.25f);
                         }});
        cases.push_back({"LazyOrientation" + f, MDF_C_Type_LazyOrientation, form, LazyOrientationBlock({}, form),
                         file ? 24u : 20u, MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_LazyOrientation>(m);
                             EXPECT_EQ(d->ul_Spare1, 1u);
                             ExpectVec(d->st_Rates, 2, 3, 4);
                             EXPECT_EQ(d->ul_Spare2, 5u);
                             EXPECT_EQ(d->pst_Father, nullptr);
                         }});
        // The count is clamped to the 20 slots of the table, so 25 loads as 20. Index 19 is given
        // a value of its own to prove that the last slot is filled, not just the first few.
        BoneChainLagDesc bcl;
        bcl.count = 25;  // more than the table holds
        bcl.indices[19] = 19;
        cases.push_back({"BoneChainLag" + f, MDF_C_Type_BoneChainLag, form, BoneChainLagBlock(bcl, form),
                         file ? 100u : 96u, MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_BoneChainLag>(m);
                             EXPECT_EQ(d->l_Count, 20);
                             EXPECT_FLOAT_EQ(d->f_StretchRate, 2.0f);
                             EXPECT_EQ(d->aul_Indices[19], 19u);
                         }});
        ParamBlock16Desc pb;
        // At this version the two forms differ by 256 bytes, 296 against 40, yet must give the
        // same fields.
        cases.push_back({"ParamBlock16 v256" + f, MDF_C_Type_ParamBlock16, form, ParamBlock16Block(pb, form),
                         file ? 296u : 40u, MDF_C_WorldPass,
                         [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_ParamBlock16>(m);
                             EXPECT_EQ(d->ul_Version, 256u);
                             EXPECT_EQ(d->ul_State, 5u);
                             EXPECT_EQ(d->ul_Param1, 6u);
                             EXPECT_EQ(d->ul_Param8, 13u);
                         },
                         false});
        // An unsupported version ends the block after its version word, in both forms. The number
        // is still stored, while the other fields keep what create gave them. That ul_Param5 is
        // also 300 is a coincidence of the default and must not be read as a copy of the version.
        pb.version = 300;
        cases.push_back({"ParamBlock16 other version" + f, MDF_C_Type_ParamBlock16, form,
                         ParamBlock16Block(pb, form), 4u, MDF_C_WorldPass, [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_ParamBlock16>(m);
                             EXPECT_EQ(d->ul_Version, 300u);
                             EXPECT_EQ(d->ul_Param5, 300u);  // create's default
                             EXPECT_FLOAT_EQ(d->f_Param2, 10.0f);
                         }});
        // Version 0 has no body, version 1 has 44 bytes, and version 2 adds 4 for the wind factor.
        // A file block therefore takes 8, 52 or 56 bytes. The wind factor is 7 from version 2 and
        // stays at the default 5 below it, while version 0 also shows the default stiffness of 10.
        for (uint32_t v : {0u, 1u, 2u}) {
            InertialFollowDesc inf;
            inf.version = v;
            const uint32_t body = v == 0 ? 0 : v == 2 ? 48 : 44;
            cases.push_back({"InertialFollow v" + std::to_string(v) + f, MDF_C_Type_InertialFollow, form,
                             InertialFollowBlock(inf, form), (file ? 8u : 4u) + body, MDF_C_DisplayPass,
                             [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_InertialFollow>(m);
                                 EXPECT_FLOAT_EQ(d->f_Stiffness, v ? 3.0f : 10.0f);
                                 EXPECT_FLOAT_EQ(d->f_WindFactor, v == 2 ? 7.0f : 5.0f);
                                 if (v) {
                                     ExpectVec(d->st_Gravity, 0, 0, -3);
                                 } else {
                                     ExpectVec(d->st_BoxMin, -2, 0, 0);
                                 }
                             }});
        }
        // Version 1 appends the 4-byte wind factor to version 0. With one limit of 68 bytes in a
        // file or 48 in a stream, the sizes are 100 and 104 in a file, 80 and 84 in a stream.
        for (uint32_t v : {0u, 1u}) {
            PendulumDesc p;
            p.version = v;
            const uint32_t limit = file ? 68 : 48;
            cases.push_back({"Pendulum v" + std::to_string(v) + f, MDF_C_Type_Pendulum, form, PendulumBlock(p, form),
                             32 + limit + (v == 1 ? 4u : 0u), MDF_C_DisplayPass, [v](const MDF_tdst_Modifier* m) {
                                 PendulumChecks(*D<MDF_tdst_Pendulum>(m), 1, v == 1 ? 3.0f : 2.0f);
                             }});
        }
        {
            PendulumSetDesc ps;
            // An element is an index, a 68-byte matrix and a pendulum laid out as in version 1 of
            // the single type: 4 + 68 + 32 + 68 + 4 = 176 bytes in a file, 156 in a stream. With
            // the 12 bytes in front, two elements take 364 or 324.
            const uint32_t element = 4 + 68 + 32 + (file ? 68 : 48) + 4;
            cases.push_back({"PendulumSet v1" + f, MDF_C_Type_PendulumSet, form, PendulumSetBlock(ps, form),
                             12 + 2 * element, MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_PendulumSet>(m);
                                 ASSERT_EQ(d->ul_Count, 2u);
                                 EXPECT_FLOAT_EQ(d->f_Spare, 4.0f);
                                 EXPECT_EQ(d->dst_Elements[1].ul_MatrixIndex, 1u);
                                 EXPECT_FLOAT_EQ(d->dst_Elements[1].st_Rest.T.z, 1.0f);
                                 PendulumChecks(d->dst_Elements[1].st_Pendulum, 1, 3.0f);
                             }});
            // Changing the descriptor here doesn't touch the row above, whose block is already
            // built. Version 2 is past what this type reads, so 4 bytes are consumed, no element
            // is made and f_Spare stays at the default 2 instead of the 4 seen in version 1.
            ps.version = 2;
            cases.push_back({"PendulumSet v2" + f, MDF_C_Type_PendulumSet, form, PendulumSetBlock(ps, form), 4,
                             MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                                 EXPECT_EQ(D<MDF_tdst_PendulumSet>(m)->ul_Count, 0u);
                                 EXPECT_FLOAT_EQ(D<MDF_tdst_PendulumSet>(m)->f_Spare, 2.0f);
                             }});
        }
        // Version 2 puts 8 more bytes in front, among them the sound id; version 0 lacks them and
        // keeps -1. Version 3 is not read beyond its first 4 bytes. In a file an element takes 240
        // bytes, so the three versions consume 260, 268 and 4. The push lift tells a loaded -2
        // from the default -8.
        for (uint32_t v : {0u, 2u, 3u}) {
            SoundPendulumDesc sp;
            sp.version = v;
            const uint32_t element = 68 + 68 + 32 + (file ? 68 : 48) + 4;
            const uint32_t bytes = v > 2 ? 4 : 4 + (v == 2 ? 8 : 0) + 16 + element;
            cases.push_back({"SoundPendulum v" + std::to_string(v) + f, MDF_C_Type_SoundPendulum, form,
                             SoundPendulumBlock(sp, form), bytes, MDF_C_DisplayPass, [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_SoundPendulum>(m);
                                 EXPECT_EQ(d->l_SoundId, v == 2 ? 77 : -1);
                                 EXPECT_FLOAT_EQ(d->f_PushLift, v > 2 ? -8.0f : -2.0f);
                                 ASSERT_EQ(d->ul_Count, v > 2 ? 0u : 1u);
                                 if (v <= 2) {
                                     EXPECT_FLOAT_EQ(d->dst_Elements[0].st_C.T.y, 1.0f);
                                     PendulumChecks(d->dst_Elements[0].st_Pendulum, 1, 3.0f);
                                 }
                             }});
        }
        // The second target has no entries and must keep null arrays. As the same check runs on
        // the copies, copying an empty target must also leave null pointers rather than allocate
        // arrays of length zero.
        cases.push_back({"Morph" + f, MDF_C_Type_Morph, form, MorphBlock({}, form), file ? 296u : 104u, 0,
                         [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_Morph>(m);
                             EXPECT_EQ(d->ul_VertexCount, 8u);
                             EXPECT_FLOAT_EQ(d->f_NoiseAmount, 0.1f);
                             ASSERT_EQ(d->l_TargetCount, 2);
                             ASSERT_EQ(d->dst_Targets[0].l_Count, 2);
                             EXPECT_EQ(d->dst_Targets[0].pul_Indices[1], 2u);
                             ExpectVec(d->dst_Targets[0].dst_Offsets[1], 0, 1, 0);
                             EXPECT_EQ(d->dst_Targets[1].pul_Indices, nullptr);  // n = 0: no arrays
                             ASSERT_EQ(d->l_ChannelCount, 1);
                             EXPECT_FLOAT_EQ(d->dst_Channels[0].f_Position, 1.5f);
                             EXPECT_EQ(d->dst_Channels[0].pul_Targets[1], 1u);
                         }});
        cases.push_back({"MotionTrail v4" + f, MDF_C_Type_MotionTrail, form, MotionTrailBlock({}, form),
                         file ? 60u : 56u, MDF_C_DisplayPass,
                         [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_MotionTrail>(m);
                             EXPECT_EQ(d->ul_Flags, 0x9u);  // 0x8 set by every load
                             ASSERT_EQ(d->ul_LineCount, 2u);
                             EXPECT_EQ(d->dst_Lines[1].ul_MatrixIndex, 2u);
                             EXPECT_FLOAT_EQ(d->dst_Samples[15].st_B.z, 0.0f);
                             EXPECT_EQ(d->ul_AxisType, 3u);
                             EXPECT_EQ(d->ul_Id, 6u);
                             ExpectVec(d->st_Offset, 0, 0, 1);
                             EXPECT_EQ(d->pst_Owner, m->pst_GO);
                         },
                         false});
        // Version 0 stops before the body and leaves an empty chain: no links, head index -1 and
        // zero gravity. Versions 1 and 2 carry 236 and 244 bytes and must load the same fields
        // here. The head object is the modifier's own owner in all three, so it can't come from
        // the block.
        for (uint32_t v : {0u, 1u, 2u}) {
            ObjectChainDesc oc;
            oc.version = v;
            const uint32_t body = v == 0 ? 0 : v == 1 ? 236 : 244;
            cases.push_back({"ObjectChain v" + std::to_string(v) + f, MDF_C_Type_ObjectChain, form,
                             ObjectChainBlock(oc, form), (file ? 8u : 4u) + body, MDF_C_DisplayPass,
                             [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_ObjectChain>(m);
                                 EXPECT_EQ(d->ul_LinkCount, v ? 4u : 0u);
                                 EXPECT_EQ(d->l_HeadIndex, v ? 2 : -1);
                                 EXPECT_EQ(d->aul_Indices[0], v ? 49u : 0u);
                                 ExpectVec(d->st_Gravity, 0, 0, v ? -9.0f : 0.0f);
                                 EXPECT_EQ(d->pst_Head, m->pst_GO);
                             }});
        }
        for (uint32_t v : {0u, 1u, 3u}) {
            PointDynamicsDesc pd;
            pd.version = v;
            // The version 1 body adds up to 176 bytes; version 2 brings 8 more and version 3
            // another 4 for the flags, giving 188. In a file the whole block is thus 8, 184 or 196
            // bytes. The spring that the loader drops still sits in the block and counts towards
            // these sizes.
            const uint32_t body = v == 0 ? 0 : 20 + 12 + 4 + 24 + 16 + (v >= 2 ? 8 : 0) + (v == 3 ? 4 : 0) + 48 + 36 + 16;
            cases.push_back({"PointDynamics v" + std::to_string(v) + f, MDF_C_Type_PointDynamics, form,
                             PointDynamicsBlock(pd, form), (file ? 8u : 4u) + body, MDF_C_DisplayPass,
                             [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_PointDynamics>(m);
                                 // Only version 3 holds the flags; create's link resolution sets 0x1.
                                 EXPECT_EQ(d->ul_Flags, v == 3 ? 0x2u : MDF_C_PointDynamicsLinked);
                                 EXPECT_FLOAT_EQ(d->f_RestingFriction, v >= 2 ? 0.1f : 0.5f);
                                 if (!v) {
                                     EXPECT_EQ(d->ul_PointCount, 0u);
                                     return;
                                 }
                                 ASSERT_EQ(d->ul_PointCount, 3u);
                                 EXPECT_EQ(d->dst_Points[2].ul_Index, 12u);
                                 ExpectVec(d->dst_Points[2].st_Previous, 0, 0, 0);  // zeroed
                                 ASSERT_EQ(d->ul_SpringCount, 2u);  // the spring to point 7 is dropped
                                 EXPECT_EQ(d->dst_Springs[1].ul_A, 2u);
                                 ASSERT_EQ(d->ul_PlaneCount, 1u);
                                 EXPECT_FLOAT_EQ(d->dst_Planes[0].f_D, -2.0f);
                             }});
        }
        // Here the lower number is the one that is read: version 0 loads the full 99 or 95 bytes,
        // while version 1 is refused after 4 and leaves the default weight of 60. The check
        // returns early for it because there are no points or collision weights to look at.
        for (uint32_t v : {0u, 1u}) {
            SpringSurfaceDesc ss;
            ss.version = v;
            cases.push_back({"SpringSurface v" + std::to_string(v) + f, MDF_C_Type_SpringSurface, form,
                             SpringSurfaceBlock(ss, form), v ? 4u : (file ? 99u : 95u), 0,
                             [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_SpringSurface>(m);
                                 EXPECT_FLOAT_EQ(d->f_Weight, v ? 60.0f : 30.0f);
                                 if (v) return;
                                 ASSERT_EQ(d->ul_PointCount, 3u);
                                 ExpectVec(d->dst_Rest[2], 2, 0, 0);
                                 ASSERT_EQ(d->ul_CollisionWeightCount, 2u);
                                 EXPECT_EQ(d->dst_CollisionWeights[1].uc_Point, 2);
                                 EXPECT_FLOAT_EQ(d->dst_CollisionWeights[1].f_Blend, 0.25f);
                             },
                             false});
        }
        // The three versions straddle the format's thresholds: the count of version 3 appears
        // above 2, another half word above 5, and the skin points above 6. Colours are halved byte
        // by byte up to version 3, so 0xFF204080 becomes 0x7F102040: FF to 7F, 20 to 10, 40 to 20
        // and 80 to 40.
        for (uint32_t v : {1u, 3u, 7u}) {
            LightShaftsDesc ls;
            ls.version = v;
            ls.mode = 4;
            ls.skin = {LightShaftsDesc::Skin{{1, 2, 3}}, LightShaftsDesc::Skin{{4, 5, 6}}};
            // The size of the mode's own part, term by term. For version 7 in a file it is 2 + 4 +
            // 4 + 2 + 4 + 2 + 4 + 40 = 62, and the row adds 4 + 8 + 68 + 4 for a total of 146. For
            // version 1 in a stream just 2 + 4 + 4 = 10 remain, for a total of 90.
            uint32_t mode4 = 2 + (file ? 4 : 0) + 4 + (v > 2 ? 2 : (file ? 1 : 0)) + (file ? 4 : 0) + (v > 5 ? 2 : 0) + 4 +
                             (v > 6 ? 40 : (file ? 8 : 0));
            cases.push_back({"LightShafts mode 4 v" + std::to_string(v) + f, MDF_C_Type_LightShafts, form,
                             LightShaftsBlock(ls, form), 4 + 8 + mode4 + 68 + (v > 1 ? 4 : 0), 0,
                             [v](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_LightShafts>(m);
                                 EXPECT_EQ(d->ul_Mode, 4u);
                                 EXPECT_EQ(d->l_CountU, -2);
                                 // Two stored values share this field: one in the low half from
                                 // version 3 on, one in the high half from version 6 on. Version 1
                                 // therefore gives 0, version 3 gives 1 and version 7 gives
                                 // 0x40001.
                                 EXPECT_EQ(d->l_CountV, (v > 2 ? 1 : 0) | (v > 5 ? 4 << 16 : 0));
                                 EXPECT_EQ(d->ul_RayCount, v > 6 ? 2u : 0u);
                                 if (v > 6) {
                                     ExpectVec(d->dst_Skin[1].st_Point, 4, 5, 6);
                                 }
                                 EXPECT_FLOAT_EQ(d->f_Length, 2.0f);
                                 EXPECT_FLOAT_EQ(d->f_Alpha, 0.75f);
                                 EXPECT_EQ(d->ul_Id, v > 1 ? 12u : 0u);
                                 // Old versions halve the colours.
                                 EXPECT_EQ(d->ul_StartColor, v <= 3 ? 0x7F102040u : 0xFF204080u);
                             },
                             false});
        }
        {
            LightShaftsDesc ls;
            ls.mode = 3;
            ls.rays = {{{1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 1, 0}}};
            // Two rays, each with a start and a direction of 12 bytes, make the 48. The
            // descriptor's version is left at its default, which is new enough to hold the 4-byte
            // id at the end.
            cases.push_back({"LightShafts mode 3" + f, MDF_C_Type_LightShafts, form, LightShaftsBlock(ls, form),
                             4u + 8 + (file ? 4 : 0) + 4 + 48 + 68 + 4, 0,
                             [](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_LightShafts>(m);
                                 ASSERT_EQ(d->ul_RayCount, 2u);
                                 ExpectVec(d->dst_Rays[1].st_Start, 2, 0, 0);
                                 ExpectVec(d->dst_Rays[1].st_Direction, 0, 1, 0);
                             }});
            ls.mode = 1;
            // Version 0 is refused after its version word, so the mode stays 0 although the
            // descriptor asks for 1. The halving of old colours still applies to create's white,
            // taking 0xFFFFFFFF to 0x7F7F7F7F.
            ls.version = 0;
            cases.push_back({"LightShafts v0" + f, MDF_C_Type_LightShafts, form, LightShaftsBlock(ls, form), 4, 0,
                             [](const MDF_tdst_Modifier* m) {
                                 auto* d = D<MDF_tdst_LightShafts>(m);
                                 EXPECT_EQ(d->ul_Mode, 0u);
                                 EXPECT_FLOAT_EQ(d->f_Width, 0.1f);
                                 EXPECT_EQ(d->ul_StartColor, 0x7F7F7F7Fu);  // white, halved
                             },
                             false});
        }
    }

    // Blocks without a speed-mode difference.
    for (uint32_t size : {24u, 28u}) {
        // The size word decides what the last value means, not how much is read: both rows consume
        // 28 bytes. With 24 the element id is ignored and stays at -1, with 28 the stored 7 is
        // kept.
        VertexWaveDesc vw;
        vw.sizeWord = size;
        cases.push_back({"VertexWave size " + std::to_string(size), MDF_C_Type_VertexWave, Form::File,
                         VertexWaveBlock(vw), 28, 0, [size](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_VertexWave>(m);
                             EXPECT_EQ(d->ul_Flags, 1u);
                             EXPECT_FLOAT_EQ(d->f_Speed, 0.25f);
                             EXPECT_EQ(d->l_ElementId, size <= 24 ? -1 : 7);
                         }});
    }
    cases.push_back({"TwoBoneIK", MDF_C_Type_TwoBoneIK, Form::File, TwoBoneIKBlock({5, 6, 7, 3.0f, 4.0f, 0x50}), 28,
                     MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_TwoBoneIK>(m);
                         EXPECT_EQ(d->st_Root.ul_Index, 5u);
                         EXPECT_EQ(d->st_Third.ul_Index, 7u);
                         EXPECT_FLOAT_EQ(d->f_Length2, 4.0f);
                         EXPECT_EQ(d->ul_Flags, 0x10u);  // 0x40 cleared
                     }});
    // The block is 16 bytes, too short to hold the end pose matrix. The pose must therefore be the
    // identity that create sets, with no type bits that claim a rotation or scale, and it must
    // stay so in the copies.
    cases.push_back({"TwoBoneIKLimited", MDF_C_Type_TwoBoneIKLimited, Form::File, TwoBoneIKLimitedBlock({}), 16,
                     MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_TwoBoneIKLimited>(m);
                         EXPECT_EQ(d->ul_Word, 9u);
                         EXPECT_FLOAT_EQ(d->f_Limit, 0.75f);
                         EXPECT_FLOAT_EQ(d->st_EndPose.Ix, 1.0f);
                         EXPECT_EQ(d->st_EndPose.ul_Type & MATH_Ci_Type33Mask, 0u);
                     }});
    // The size word selects the layout. A size of 4 still consumes 16 bytes and leaves both values
    // at 1000; 24 adds the values but no group, which stays -1; 28 adds group 3. The distance of 6
    // is present in all three.
    struct CameraCase {
        uint32_t size, consumed;
        int32_t group;
        float value2;
    } camera[] = {{4, 16, -1, 1000.0f}, {28, 28, 3, 7.0f}, {24, 24, -1, 7.0f}};
    for (const CameraCase& c : camera) {
        CameraLockDesc cl;
        cl.sizeWord = c.size;
        cases.push_back({"CameraLock size " + std::to_string(c.size), MDF_C_Type_CameraLock, Form::File,
                         CameraLockBlock(cl), c.consumed, MDF_C_DisplayPass, [c](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_CameraLock>(m);
                             EXPECT_EQ(d->uc_Mode, 1);
                             EXPECT_FLOAT_EQ(d->f_Distance, 6.0f);
                             EXPECT_EQ(d->l_GroupIndex, c.group);
                             EXPECT_FLOAT_EQ(d->f_Value2, c.value2);
                             EXPECT_FLOAT_EQ(d->f_Value3, c.size == 4 ? 1000.0f : 8.0f);
                         }});
    }
    // Covers the ways an exit zone comes about. Without an exit list, or with flag 0x10 set, the
    // exit zone pointer leads back to the enter zone inside the same record; otherwise the record
    // has a second zone. In version 1 the exit family reads 2, the same as the enter family, where
    // later versions give 1.
    struct SoundCase {
        uint32_t version;
        uint32_t flags;
        bool exit_list;
        bool separate_exit;
    } sounds[] = {{1, 0, true, true}, {2, 0, true, true}, {2, 0, false, false}, {3, 0, true, true},
                  {3, 0, false, false}, {3, 0x10, true, false}};
    for (const SoundCase& c : sounds) {
        SoundEventsDesc se;
        se.version = c.version;
        se.flags = c.flags;
        if (!c.exit_list) se.exit.clear();
        Bytes block = SoundEventsBlock(se);
        // Must be taken before the block is moved into the row, since a moved-from vector no
        // longer tells its size. Unlike most rows this one has no size worked out by hand, so it
        // proves that the loader uses up the block, not that the builder made it the right length.
        const auto consumed = static_cast<uint32_t>(block.size());
        cases.push_back({"SoundEvents v" + std::to_string(c.version) + (c.exit_list ? "" : " no exit list") +
                             (c.flags ? " crossing" : ""),
                         MDF_C_Type_SoundEvents, Form::File, std::move(block), consumed, MDF_C_WorldPass,
                         [c](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_SoundEvents>(m);
                             EXPECT_EQ(d->ul_Flags, c.flags);
                             ASSERT_EQ(d->ul_EnterCount, 1u);
                             // With sound off the loader sets the top four bits of the id, so 100,
                             // or 0x64, is stored as 0xF0000064. The table therefore relies on the
                             // sound globals being off whenever its checks run.
                             EXPECT_EQ(d->pul_EnterEvents[0], 100u | 0xF0000000u);  // sound is off
                             EXPECT_EQ(d->pul_EnterFamilies[0], 2u);
                             ASSERT_EQ(d->ul_ExitCount, c.exit_list ? 1u : 0u);
                             if (c.exit_list) {
                                 EXPECT_EQ(d->pul_ExitFamilies[0], c.version == 1 ? 2u : 1u);
                             }
                             EXPECT_EQ(d->st_EnterZone.uc_Shape, 2);
                             EXPECT_FLOAT_EQ(d->st_EnterZone.pf_Data[3], 4.0f);
                             // Compares against the address inside the record being checked. On a
                             // copy, a shared exit zone must therefore point at the copy's own
                             // enter zone; a pointer carried over from the source would count as a
                             // separate zone and, with the source deleted, would dangle.
                             EXPECT_EQ(d->pst_ExitZone != &d->st_EnterZone, c.separate_exit);
                             if (c.separate_exit) {
                                 EXPECT_FLOAT_EQ(d->pst_ExitZone->pf_Data[5], 1.0f);
                             }
                         }});
    }
    {
        // A version that isn't known is stepped over by its size: 8 bytes, then a body of 13. The
        // odd length shows that the skip is exact and not rounded to whole words.
        SoundEventsDesc se;
        se.version = 9;
        se.unknownBody = Bytes(13, 0xAB);
        cases.push_back({"SoundEvents unknown version", MDF_C_Type_SoundEvents, Form::File, SoundEventsBlock(se),
                         8 + 13, MDF_C_WorldPass,
                         [](const MDF_tdst_Modifier* m) { EXPECT_EQ(D<MDF_tdst_SoundEvents>(m)->ul_EnterCount, 0u); }});
    }
    // Version 0 consumes 20 bytes and keeps create's level 2, flag 1 and empty layers, where
    // version 10 replaces them. The path count is -1 in both, meaning not built yet; a 0 here
    // would read as a path that was built and found empty.
    for (uint32_t v : {0u, 10u}) {
        SurfaceSpritesDesc sp;
        sp.version = v;
        cases.push_back({"SurfaceSprites v" + std::to_string(v), MDF_C_Type_SurfaceSprites, Form::File,
                         SurfaceSpritesBlock(sp), v ? 188u : 20u, 0, [v](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_SurfaceSprites>(m);
                             EXPECT_FLOAT_EQ(d->f_SizeScale, 0.02f);
                             EXPECT_EQ(d->l_MaxLevel, v ? 3 : 2);
                             EXPECT_EQ(d->ul_Flags, v ? 0x5u : 1u);
                             EXPECT_FLOAT_EQ(d->ast_Layers[3].f_Value, v ? 3.0f : 1.0f);
                             EXPECT_EQ(d->ast_Layers[3].ul_Material, v ? 3u : 0u);
                             EXPECT_FLOAT_EQ(d->f_SecondPhaseSpeed, v ? 4.0f : 0.0f);
                             EXPECT_EQ(d->l_PathCount, -1);
                             EXPECT_EQ(d->pst_Material, nullptr);
                         }});
    }
    // The mask brings 14 more bytes, 22 against 8. Without it the row size must be 0, so the
    // column array is looked at just in the masked row.
    for (bool mask : {false, true}) {
        RippleTextureDesc rt;
        rt.mask = mask;
        cases.push_back({std::string("RippleTexture") + (mask ? " with mask" : ""), MDF_C_Type_RippleTexture,
                         Form::File, RippleTextureBlock(rt), mask ? 22u : 8u, 0, [mask](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_RippleTexture>(m);
                             EXPECT_EQ(d->ul_RowBytes, mask ? 3u : 0u);
                             if (mask) {
                                 EXPECT_EQ(d->puc_Columns[2], 6);
                             }
                             EXPECT_EQ(d->pw_Previous, nullptr);
                         }});
    }
    // Versions 4 and 5 have the same 80 bytes, but the period is taken over from version 5 alone;
    // version 4 keeps the default 0.75. Version 0 ends after 4 bytes, without segments and with
    // the default amplitude, a quarter of pi.
    for (uint32_t v : {0u, 4u, 5u}) {
        Rope2DDesc rp;
        rp.version = v;
        cases.push_back({"Rope2D v" + std::to_string(v), MDF_C_Type_Rope2D, Form::File, Rope2DBlock(rp), v ? 80u : 4u,
                         MDF_C_LatePass, [v](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_Rope2D>(m);
                             EXPECT_FLOAT_EQ(d->st_Swing.m_fPeriod, v == 5 ? 2.0f : 0.75f);
                             EXPECT_FLOAT_EQ(d->st_Swing.m_fAmplitude, v ? 0.5f : 0.7853982f);
                             EXPECT_EQ(d->l_Sound, -1);
                             ASSERT_EQ(d->ul_SegmentCount, v ? 3u : 0u);
                             if (v) {
                                 EXPECT_EQ(d->dst_Segments[1].ul_Kind, 8u);
                                 EXPECT_EQ(d->dst_Segments[2].st_Link.ul_Index, 3u);
                             }
                         }});
    }
    // Version 4 is 4 bytes longer, for the word that reads 77. The near distance and far damping
    // follow a different threshold, version 3, so version 2 shows other values for them although
    // its block is not shorter on their account.
    for (uint32_t v : {2u, 4u}) {
        WaterRipplesDesc wr;
        wr.version = v;
        cases.push_back({"WaterRipples v" + std::to_string(v), MDF_C_Type_WaterRipples, Form::File,
                         WaterRipplesBlock(wr), v >= 4 ? 120u : 116u, 0, [v](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_WaterRipples>(m);
                             EXPECT_EQ(d->l_Resolution, 300);
                             EXPECT_FLOAT_EQ(d->f_Damping, 0.97f);
                             EXPECT_EQ(d->l_Drops, 8);
                             EXPECT_FLOAT_EQ(d->f_ImpactFactor, 1.5f);
                             EXPECT_FLOAT_EQ(d->f_Near, v < 3 ? 0.0f : 20.0f);
                             EXPECT_FLOAT_EQ(d->f_FarDamping, v < 3 ? 0.5f : 0.3f);
                             EXPECT_FLOAT_EQ(d->st_Surface.T.z, 2.0f);
                             EXPECT_EQ(d->ul_Word2, v >= 4 ? 77u : 0u);
                         }});
    }
    for (uint32_t v : {1u, 2u}) {
        WaterDisturberDesc wd;
        wd.version = v;
        cases.push_back({"WaterDisturber v" + std::to_string(v), MDF_C_Type_WaterDisturber, Form::File,
                         WaterDisturberBlock(wd), v >= 2 ? 60u : 8u, MDF_C_DisplayPass,
                         [v](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_WaterDisturber>(m);
                             EXPECT_FLOAT_EQ(d->f_StrengthFactor, 1.8f);
                             EXPECT_FLOAT_EQ(d->f_Period, v >= 2 ? 2.0f : 0.0f);
                             EXPECT_EQ(d->aul_SpareValues[6], v >= 2 ? 10u : 0u);
                             EXPECT_EQ(d->apst_SpareObjects[0], nullptr);
                         },
                         false});
    }
    cases.push_back({"ScriptedPose", MDF_C_Type_ScriptedPose, Form::File, ScriptedPoseBlock({}), 180,
                     MDF_C_DisplayPass,
                     [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_ScriptedPose>(m);
                         ASSERT_EQ(d->l_Count, 2);
                         EXPECT_EQ(d->l_Capacity, 2);
                         EXPECT_EQ(d->dst_Entries[1].l_Slot, 3);
                         EXPECT_FLOAT_EQ(d->dst_Entries[1].st_Matrix.T.x, 3.0f);
                     },
                     false});
    cases.push_back({"NoiseWobble", MDF_C_Type_NoiseWobble, Form::File, NoiseWobbleBlock({}), 40, MDF_C_DisplayPass,
                     [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_NoiseWobble>(m);
                         ExpectVec(d->st_Min, 0.5f, 0.5f, 0.5f);
                         ExpectVec(d->st_Speed, 1, 2, 3);
                     }});
    // The reference count must be 1 at each of the three checks, because just one modifier holding
    // the source is alive at those moments. A copy that forgot to add a reference, or a delete
    // that failed to drop one, would show here.
    cases.push_back({"WindField", MDF_C_Type_WindField, Form::File, WindFieldBlock({}), 48, MDF_C_DisplayPass,
                     [](const MDF_tdst_Modifier* m) {
                         const WindSource* s = D<MDF_tdst_WindField>(m)->pst_Source;
                         EXPECT_EQ(s->l_RefCount, 1);
                         EXPECT_FLOAT_EQ(s->f_MinStrength, 0.5f);
                         EXPECT_FLOAT_EQ(s->f_HalfDepth, 6.0f);
                         EXPECT_FLOAT_EQ(s->f_NoiseFrequency, 0.9f);
                     }});
    // In this format the value 1 is the one that leaves the parameters out: the block ends after 4
    // bytes and the defaults stay. The visibility volume further down uses 0 for the same purpose,
    // so the two must not be confused.
    WindFieldDesc absent;
    absent.present = 1;
    cases.push_back({"WindField without parameters", MDF_C_Type_WindField, Form::File, WindFieldBlock(absent), 4,
                     MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                         const WindSource* s = D<MDF_tdst_WindField>(m)->pst_Source;
                         EXPECT_FLOAT_EQ(s->f_HalfWidth, 10.0f);
                         EXPECT_FLOAT_EQ(s->f_MaxStrength, 1.0f);
                         EXPECT_FLOAT_EQ(s->st_DirectionNoise.y, 1.0f);
                     }});
    cases.push_back({"ParticleEmitter", MDF_C_Type_ParticleEmitter, Form::File, ParticleEmitterBlock({}), 16, 0,
                     [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_ParticleEmitter>(m);
                         EXPECT_EQ(d->ul_Spare, 3u);
                         EXPECT_EQ(d->ul_Flags, 1u);
                         EXPECT_EQ(d->pst_Object, nullptr);
                     }});
    // The later version is the shorter one: 48 bytes up to version 2, 40 from version 3. The
    // fields checked must come out equal, so the 8 bytes that went away are not among them.
    for (uint32_t v : {2u, 3u}) {
        GlowHaloDesc gh;
        gh.version = v;
        cases.push_back({"GlowHalo v" + std::to_string(v), MDF_C_Type_GlowHalo, Form::File, GlowHaloBlock(gh),
                         v <= 2 ? 48u : 40u, MDF_C_DisplayPass, [](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_GlowHalo>(m);
                             EXPECT_EQ(d->l_Enabled, 1);
                             EXPECT_FLOAT_EQ(d->f_Size, 8.0f);
                             EXPECT_FLOAT_EQ(d->f_Push, 2.0f);
                             ExpectVec(d->st_Offset, 1, 2, 3);
                             EXPECT_FLOAT_EQ(d->f_MaxIntensity, 20.0f);
                             EXPECT_EQ(d->pst_Material, nullptr);
                         }});
    }
    // PaletteFx: each version band of the dissolve, then the other modes.
    struct PaletteBand {
        uint32_t version;
        Form form;
        uint32_t consumed;
    } bands[] = {{0, Form::File, 24},    {3, Form::File, 32},    {5, Form::File, 40},  {5, Form::Stream, 36},
                 {7, Form::File, 60},    {7, Form::Stream, 56},  {9, Form::File, 76},  {10, Form::File, 148},
                 {13, Form::File, 158},  {15, Form::File, 246},  {17, Form::File, 254}, {17, Form::Stream, 254}};
    // The sizes grow by known steps. From version 10 to 13 come a start track, a time offset and a
    // mask byte for each of two tracks: 148 + 4 + 4 + 2 = 158. By version 15 each track gains 4
    // start and 4 end values, 4 successors and two times, 32 + 4 + 8 = 44 bytes, so 158 + 88 =
    // 246. The stream form is 4 bytes shorter at versions 5 and 7 but equal at 17.
    for (const PaletteBand& band : bands) {
        PaletteFxDesc pf;
        pf.version = band.version;
        pf.tracks[0].next = {1, 5, 0, 1, 9, 255, 1};  // 5 and 9: past the two tracks
        const std::string name = "PaletteFx v" + std::to_string(band.version) +
                                 (band.form == Form::File ? " file" : " stream");
        cases.push_back({name, MDF_C_Type_PaletteFx, band.form, PaletteFxBlock(pf, band.form), band.consumed, 0,
                         [v = band.version](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_PaletteFx>(m);
                             EXPECT_EQ(d->ul_Mode, 0u);
                             EXPECT_EQ(d->ul_Key, 0x28u);
                             const MDF_tdst_PaletteFxDissolve& x = d->st_Dissolve;
                             EXPECT_EQ(x.ul_Options, 0x0Bu);  // "done" cleared
                             EXPECT_EQ(x.ul_MainState, 0u);
                             EXPECT_FLOAT_EQ(x.f_MainDuration, 2.0f);
                             EXPECT_FLOAT_EQ(x.f_EndDuration, v > 2 ? 3.0f : 0.0f);
                             for (OBJ_tdst_GameObject* o : x.apst_Particles) EXPECT_EQ(o, nullptr);
                             EXPECT_FLOAT_EQ(x.f_PaletteHold, v > 5 ? 5.0f : 0.0f);
                             EXPECT_EQ(x.ul_Tint, v > 6 ? 0x80402010u : 0u);
                             EXPECT_FLOAT_EQ(x.f_FadeInDuration, v > 7 ? 2.5f : 0.0f);
                             EXPECT_EQ(x.l_SubMaterial, v >= 10 ? 2 : 0);
                             // Three outcomes: 3 is loaded from version 17 on, -1 is set for
                             // versions 10 to 16, which have the first sub-material but not the
                             // second, and below 10 the field keeps the zero of a fresh record.
                             EXPECT_EQ(x.l_SubMaterial2, v >= 17 ? 3 : (v >= 10 ? -1 : 0));
                             EXPECT_EQ(x.ul_StartTrack, v > 10 ? 1u : 0u);
                             EXPECT_EQ(x.ul_TrackTimeOffset, v > 11 ? 12u : 0u);
                             if (v < 10) {
                                 EXPECT_EQ(x.ul_TrackCount, 0u);
                                 EXPECT_EQ(x.dst_Tracks, nullptr);
                                 return;
                             }
                             ASSERT_EQ(x.ul_TrackCount, 2u);
                             const MDF_tdst_PaletteFxTrack& t = x.dst_Tracks[0];
                             EXPECT_FLOAT_EQ(t.f_StartTime, 0.5f);
                             // Tracks hold 3 values before version 14 and 7 from there on. The
                             // last one of each array is checked, as it would be wrong if the
                             // loader used the other width: version 13 expects 3 and 13 at index
                             // 2, version 15 expects 7 and 17 at index 6.
                             const uint32_t k = v < 14 ? 3 : 7;
                             EXPECT_FLOAT_EQ(t.af_Start[k - 1], static_cast<float>(k));
                             EXPECT_FLOAT_EQ(t.af_End[k - 1], static_cast<float>(10 + k));
                             EXPECT_EQ(t.uc_Unused, 0x5A);
                             // Successors past the table, and those the version lacks, name no track.
                             const std::array<uint8_t, 7> next =
                                 k == 3 ? std::array<uint8_t, 7>{1, 255, 0, 255, 255, 255, 255}
                                        : std::array<uint8_t, 7>{1, 255, 0, 1, 255, 255, 1};
                             // 255 stands for no successor. With two tracks, the stored {1, 5, 0,
                             // 1, 9, 255, 1} keeps its 0s and 1s and turns 5 and 9 into 255, so
                             // later code can't index past the table. In the narrow versions the
                             // last four entries are not in the block and must read 255 rather
                             // than 0, which would name the first track.
                             for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(t.auc_Next[i], next[i]) << i;
                             EXPECT_EQ(t.uc_Mask, v > 12 ? 0x0F : 0);
                             EXPECT_FLOAT_EQ(t.f_EndTime, v > 14 ? 2.0f : 0.0f);
                             EXPECT_FLOAT_EQ(t.f_Length, v > 14 ? 1.5f : 0.0f);
                         }});
    }
    // The emitter offsets arrive in two steps. Version 9 adds the first three, 3 x 12 = 36 bytes
    // on top of 28, and version 10 adds 16 more, which include the fourth offset. Offsets that the
    // version lacks must be zero.
    struct BurstBand {
        uint32_t version, consumed;
    } bursts[] = {{8, 28}, {9, 64}, {10, 80}};
    for (const BurstBand& band : bursts) {
        PaletteFxDesc pf;
        pf.version = band.version;
        pf.mode = 1;
        cases.push_back({"PaletteFx burst v" + std::to_string(band.version), MDF_C_Type_PaletteFx, Form::File,
                         PaletteFxBlock(pf, Form::File), band.consumed, 0, [v = band.version](const MDF_tdst_Modifier* m) {
                             auto* d = D<MDF_tdst_PaletteFx>(m);
                             const MDF_tdst_PaletteFxBurst& b = d->st_Burst;
                             EXPECT_FLOAT_EQ(b.f_HideDelay, 1.25f);
                             ExpectVec(b.ast_Emitters[2].st_Offset, 0, 0, v > 8 ? 3.0f : 0.0f);
                             ExpectVec(b.ast_Emitters[3].st_Offset, v >= 10 ? 4.0f : 0.0f, v >= 10 ? 4.0f : 0.0f,
                                       v >= 10 ? 4.0f : 0.0f);
                             EXPECT_EQ(b.ul_Trigger, 0u);
                         }});
    }
    PaletteFxDesc vector_mode;
    vector_mode.mode = 2;
    // The modes share a 12-byte head, which is all that an unknown mode such as 4 consumes. This
    // one adds a vector and a float, 12 + 16 = 28; the lit tint adds a colour and a sub-material,
    // 12 + 8 = 20.
    cases.push_back({"PaletteFx mode 2", MDF_C_Type_PaletteFx, Form::File, PaletteFxBlock(vector_mode, Form::File), 28,
                     0, [](const MDF_tdst_Modifier* m) {
                         ExpectVec(D<MDF_tdst_PaletteFx>(m)->st_Mode2.st_Vector, 5, 6, 7);
                         EXPECT_FLOAT_EQ(D<MDF_tdst_PaletteFx>(m)->st_Mode2.f_Value, 8.0f);
                     }});
    PaletteFxDesc tint;
    tint.mode = 3;
    cases.push_back({"PaletteFx lit tint", MDF_C_Type_PaletteFx, Form::File, PaletteFxBlock(tint, Form::File), 20, 0,
                     [](const MDF_tdst_Modifier* m) {
                         EXPECT_EQ(D<MDF_tdst_PaletteFx>(m)->st_LitTint.ul_BaseColor, 0xFF336699u);
                         EXPECT_EQ(D<MDF_tdst_PaletteFx>(m)->st_LitTint.l_SubMaterial, 2);
                     }});
    PaletteFxDesc unknown;
    unknown.mode = 4;  // only the head
    cases.push_back({"PaletteFx mode 4", MDF_C_Type_PaletteFx, Form::File, PaletteFxBlock(unknown, Form::File), 12, 0,
                     [](const MDF_tdst_Modifier* m) { EXPECT_EQ(D<MDF_tdst_PaletteFx>(m)->ul_Mode, 4u); }});
    cases.push_back({"VoiceBank", MDF_C_Type_VoiceBank, Form::File, VoiceBankBlock({}), 24, MDF_C_DisplayPass,
                     [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_VoiceBank>(m);
                         EXPECT_EQ(d->ul_BankId, 5u);
                         ASSERT_EQ(d->ul_Count, 3u);
                         EXPECT_EQ(d->pul_Events[2], 13u);  // sound is off: ids stay
                     }});
    cases.push_back({"VisibilityVolume", MDF_C_Type_VisibilityVolume, Form::File, VisibilityVolumeBlock({}), 20,
                     MDF_C_WorldPass, [](const MDF_tdst_Modifier* m) {
                         auto* d = D<MDF_tdst_VisibilityVolume>(m);
                         EXPECT_EQ(d->ul_Kind, 1u);
                         EXPECT_EQ(d->ul_KeyB, 0x22u);
                     }});
    VisibilityVolumeDesc none;
    none.present = 0;
    cases.push_back({"VisibilityVolume without data", MDF_C_Type_VisibilityVolume, Form::File,
                     VisibilityVolumeBlock(none), 4, MDF_C_WorldPass,
                     [](const MDF_tdst_Modifier* m) { EXPECT_EQ(D<MDF_tdst_VisibilityVolume>(m)->ul_KeyA, 0u); }});
    return cases;
}

using TypeData = ModifiersTest;

// Takes each row through a whole life: load, copy, delete the source, copy the copy, delete that,
// delete the last one. An ASSERT in this body ends the test for the remaining rows too, while one
// inside a row's check leaves just that check.
TEST_F(TypeData, EveryVersionLoadsCopiesAndFrees) {
    for (const TypeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        MDF_tdst_Modifier* m = nullptr;
        // Inactive in the file: only types that write their whole flags drop it.
        const int32_t used = Load({{c.type, 0xFFFFFFFFu, c.block}}, c.form, &m);
        ASSERT_EQ(used, static_cast<int32_t>(8 + c.consumed));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->pst_GO, owner);
        // The record was written with all flag bits set, so the inactive bit survives in some
        // types and not in others. It is masked out to let one expected value serve them all; the
        // other bits must be the type's own and not those of the record.
        EXPECT_EQ(m->ul_Flags & ~MDF_C_Inactive, c.flags);
        c.loaded(m);

        // The copy owns what it holds: the source goes first.
        MDF_tdst_Modifier* copy = MDF_Create(owner, c.type, m->p_Data);
        // Deleting the source before the copy is checked exposes a pointer that was copied instead
        // of the data behind it. The second copy is then deleted while the first lives on, which
        // exposes the same mistake from the other side, as a release of memory that the survivor
        // still uses.
        MDF_Delete(m);
        if (c.copy_matches) c.loaded(copy);
        MDF_tdst_Modifier* second = MDF_Create(owner, c.type, copy->p_Data);
        MDF_Delete(second);  // and a copy of the copy goes first
        if (c.copy_matches) c.loaded(copy);
        MDF_Delete(copy);
    }
}

// Gives the loader one byte less than the row needs. The whole chain must fail, including rows
// that read nothing but a version word, so the length has to be checked before each last field and
// not just at the start of the block.
TEST_F(TypeData, BlocksCutShortFailTheChain) {
    for (const TypeCase& c : Cases()) {
        if (c.consumed == 0) continue;
        SCOPED_TRACE(c.name);
        Bytes cut(c.block.begin(), c.block.begin() + (c.consumed - 1));
        // The end word is left out on purpose: its 4 bytes would stand in for the missing one, and
        // a read past the block would then go unnoticed.
        Bytes chain = BuildChain(std::vector<Record>{{c.type, 0, cut}});  // no end word either
        StreamForm stream(c.form == Form::Stream);
        // Starts from a pointer that is neither null nor a modifier, its own address. Finding null
        // afterwards proves that the loader clears the head on failure instead of leaving it
        // untouched.
        MDF_tdst_Modifier* head = reinterpret_cast<MDF_tdst_Modifier*>(&head);
        EXPECT_EQ(MDF_LoadChain(&head, chain.data(), static_cast<uint32_t>(chain.size()), 1, owner), -1);
        EXPECT_EQ(head, nullptr);
    }
}

// Joins the blocks of a form into one chain. A row whose consumed count is off by even a byte
// would make the loader look for the next record in the wrong place, so this checks the block
// lengths against each other as well as one by one.
TEST_F(TypeData, AChainOfEveryReadableTypeLoadsToItsLastByte) {
    for (Form form : {Form::File, Form::Stream}) {
        std::vector<Record> records;
        for (const TypeCase& c : Cases()) {
            // The stream chain takes its own rows and also the rows without a form suffix,
            // although those were built for the file form. They belong there because their layout
            // is the same in both forms.
            if (c.form == form || (form == Form::Stream && !c.name.ends_with(" file")))
                records.push_back({c.type, 0, c.block});
        }
        Bytes chain = BuildChain(records, true);
        MDF_tdst_Modifier* head = nullptr;
        {
            StreamForm stream(form == Form::Stream);
            // The returned length leaves out the 4-byte word that ends the chain, hence the
            // subtraction. The count of modifiers below then shows that no record was dropped on
            // the way.
            EXPECT_EQ(MDF_LoadChain(&head, chain.data(), static_cast<uint32_t>(chain.size()), 1, owner),
                      static_cast<int32_t>(chain.size() - 4));
        }
        EXPECT_EQ(Types(head).size(), records.size());
        Free(head);
    }
}

// Creates without a source and checks the values that a refused or older version falls back on;
// the pendulum's wind factor of 2, for example, is the one expected from version 0 in the table. A
// new default must be changed in both places.
TEST_F(TypeData, DefaultsOfCreate) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_NoiseWobble, nullptr);
    ExpectVec(D<MDF_tdst_NoiseWobble>(m)->st_Max, 1, 1, 1);
    EXPECT_EQ(m->ul_Flags, MDF_C_DisplayPass);
    MDF_Delete(m);
    m = MDF_Create(owner, MDF_C_Type_Pendulum, nullptr);
    EXPECT_EQ(D<MDF_tdst_Pendulum>(m)->ul_Flags, 8u);
    ExpectVec(D<MDF_tdst_Pendulum>(m)->st_Gravity, 0, 0, -10);
    EXPECT_FLOAT_EQ(D<MDF_tdst_Pendulum>(m)->f_WindFactor, 2.0f);
    MDF_Delete(m);
    m = MDF_Create(owner, MDF_C_Type_Shadow, nullptr);
    EXPECT_EQ(D<MDF_tdst_Shadow>(m)->ul_Flags, 0x45184u);
    EXPECT_EQ(D<MDF_tdst_Shadow>(m)->l_Texture, -1);
    // Creating a shadow puts its data record, not the modifier, at the head of a global list, and
    // deleting it takes the record out again. The null check after the delete holds just as long
    // as no other shadow is alive.
    EXPECT_EQ(MDF_gpst_ShadowList, D<MDF_tdst_Shadow>(m));
    MDF_Delete(m);
    EXPECT_EQ(MDF_gpst_ShadowList, nullptr);
    m = MDF_Create(owner, MDF_C_Type_VertexWave, nullptr);
    EXPECT_EQ(D<MDF_tdst_VertexWave>(m)->l_ElementId, -1);
    EXPECT_FLOAT_EQ(D<MDF_tdst_VertexWave>(m)->f_Speed, 0.1f);
    MDF_Delete(m);
    m = MDF_Create(owner, MDF_C_Type_SoundPendulum, nullptr);
    EXPECT_FLOAT_EQ(D<MDF_tdst_SoundPendulum>(m)->f_SoundThreshold, 225.0f);
    EXPECT_EQ(D<MDF_tdst_SoundPendulum>(m)->l_SoundId, -1);
    MDF_Delete(m);
}

// Each block claims far more entries than it holds and must be refused with -1. Some counts are
// chosen so that the byte size wraps in 32 bits: 0x40000000 ids of 4 bytes are 2^32 bytes, which
// becomes 0. The loader thus has to compare the count with the bytes left before it multiplies or
// allocates.
TEST_F(TypeData, CountsLargerThanTheirBlockAllocateNothing) {
    VertexBoneLinkDesc vbl;
    vbl.countOverride = 0x10000000;
    SoundEventsDesc se;
    se.enterCountOverride = 0x20000000;
    PendulumDesc p;
    p.limitCountOverride = 0x08000000;
    VoiceBankDesc vb;
    vb.countOverride = 0x40000000;
    MorphDesc morph;
    morph.targetCountOverride = 0x01000000;
    PointDynamicsDesc points;
    points.pointCountOverride = 0x00400000;
    RippleTextureDesc ripple;
    ripple.rowCountOverride = 0x7FFFFFFF;
    Rope2DDesc rope;
    rope.countOverride = 0x20000000;
    ScriptedPoseDesc pose;
    pose.countOverride = 0x01000000;
    PaletteFxDesc palette;
    palette.trackCountOverride = 0x02000000;
    SoundEventsDesc big;
    // Version 7 is not a known one, so the loader would step over the body by its stored size. A
    // size close to the largest signed 32-bit value would carry that step far past the end of the
    // chain and must fail as well.
    big.version = 7;
    big.sizeOverride = 0x7FFFFFF0;
    const Record records[] = {
        {MDF_C_Type_VertexBoneLink, 0, VertexBoneLinkBlock(vbl, Form::File)},
        {MDF_C_Type_SoundEvents, 0, SoundEventsBlock(se)},
        {MDF_C_Type_Pendulum, 0, PendulumBlock(p, Form::File)},
        {MDF_C_Type_VoiceBank, 0, VoiceBankBlock(vb)},
        {MDF_C_Type_SoundEvents, 0, SoundEventsBlock(big)},
        {MDF_C_Type_Morph, 0, MorphBlock(morph, Form::File)},
        {MDF_C_Type_PointDynamics, 0, PointDynamicsBlock(points, Form::File)},
        {MDF_C_Type_RippleTexture, 0, RippleTextureBlock(ripple)},
        {MDF_C_Type_Rope2D, 0, Rope2DBlock(rope)},
        {MDF_C_Type_ScriptedPose, 0, ScriptedPoseBlock(pose)},
        {MDF_C_Type_PaletteFx, 0, PaletteFxBlock(palette, Form::File)},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.type);
        // After a good record, so that the failure also takes back what came before.
        EXPECT_EQ(Load({{MDF_C_Type_Mirror, 0, MirrorBlock({}, Form::File)}, r}), -1);
    }
}

// Unlike other types, which answer an unsupported version with defaults, this one doesn't return
// at all: the fatal error reaches the test as an exception, not as a result of -1.
TEST_F(TypeData, SoundGenOfAnotherVersionIsFatal) {
    Bytes chain = BuildChain(std::vector<Record>{{MDF_C_Type_SoundGen, 0, SoundGenBlock(265, Form::File)}}, true);
    MDF_tdst_Modifier* head = nullptr;
    EXPECT_THROW(MDF_LoadChain(&head, chain.data(), static_cast<uint32_t>(chain.size()), 1, owner), worldtest::Fatal);
}

// What becomes of a stored event id depends on two globals. With sound off the top four bits are
// set, which turns 100 into 0xF0000064 and leaves 0xFFFFFFFF as it is. With sound on, editor ids
// are kept unchanged, and otherwise the id is looked up and gives 0 when nothing is found.
TEST_F(TypeData, SoundIdsAtLoad) {
    struct Case {
        bool sound_on, editor_ids;
        uint32_t stored_100, stored_none;
    } cases[] = {
        {false, false, 100u | 0xF0000000u, 0xFFFFFFFFu},
        {true, true, 100u, 0xFFFFFFFFu},
        {true, false, 0u, 0u},  // no project is loaded, so no event has a handle
    };
    for (const Case& c : cases) {
        RUXA_gb_SoundOn = c.sound_on;
        RUXA_gb_UseEditorIds = c.editor_ids;
        SoundEventsDesc se;
        se.enter = {{100, 2}, {0xFFFFFFFFu, 2}};
        MDF_tdst_Modifier* m = nullptr;
        ASSERT_GT(Load({{MDF_C_Type_SoundEvents, 0, SoundEventsBlock(se)}}, Form::File, &m), 0);
        EXPECT_EQ(D<MDF_tdst_SoundEvents>(m)->pul_EnterEvents[0], c.stored_100);
        EXPECT_EQ(D<MDF_tdst_SoundEvents>(m)->pul_EnterEvents[1], c.stored_none);
        Free(m);
    }
    // The globals outlive the test, and the table's sound rows expect the ids that the loader
    // stores with sound off, so both are returned to that state.
    RUXA_gb_SoundOn = 0;
    RUXA_gb_UseEditorIds = false;
}

// The surface matrix is set once, at create, from the owner's matrix combined with the view matrix
// of the display in use. A shift of (10, 0, -1) takes the owner at (1, 2, 3) to (11, 2, 2). With
// no display the owner's matrix is used as it is.
TEST_F(TypeData, TheWaterSurfaceStartsAsTheOwnerSeenFromTheDisplayInUse) {
    MATH_tdst_Vector at = {1, 2, 3};
    OBJ_SetPosition(owner, &at);
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_WaterRipples, nullptr);
    ExpectVec(D<MDF_tdst_WaterRipples>(m)->st_Surface.T, 1, 2, 3);  // no display: the owner's matrix
    MDF_Delete(m);
    auto display = std::make_unique<DisplayRecord>();
    MATH_SetIdentityMatrix(&display->st_Camera.st_ViewMatrix);
    display->st_Camera.st_ViewMatrix.T = {10, 0, -1};
    // Writing the translation alone is not enough: the type bits still say identity, and matrix
    // code may rely on them to skip parts that they declare absent.
    display->st_Camera.st_ViewMatrix.ul_Type = MATH_Ci_TypeTranslation;
    CurrentDisplay = display.get();
    m = MDF_Create(owner, MDF_C_Type_WaterRipples, nullptr);
    // Cleared before the check because the global points at a record that this test owns and frees
    // at its end. It also shows that the surface no longer depends on the display after create.
    CurrentDisplay = nullptr;
    ExpectVec(D<MDF_tdst_WaterRipples>(m)->st_Surface.T, 11, 2, 2);
    MDF_Delete(m);
}

// Follows who owns the particle objects. A copy clones them, marks itself as a copy and removes
// its clones when deleted; the original has no such mark and leaves the objects it was given
// alone. The world is needed because the clone is expected in its object table.
TEST_F(TypeData, APaletteCopyHasParticleObjectsOfItsOwnAndRemovesThemWithItself) {
    WOR_tdst_World* w = FullWorld();
    WOR_gpst_DefaultWorld = WOR_gpst_CurrentWorld = w;
    OBJ_tdst_GameObject* particles =
        OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    PART_InitModule();
    particles->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&PART_Create()->st_Header);
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_PaletteFx, nullptr);
    auto* d = static_cast<MDF_tdst_PaletteFx*>(m->p_Data);
    EXPECT_EQ(d->ul_Mode, 0u);  // all zero without a source
    EXPECT_EQ(d->ul_CopyFlags, 0u);
    // Just the second slot is filled, so the copy must clone that one and keep the first slot
    // null. The track array and the saved palette are handed over to the modifier, which is why
    // the test doesn't free them itself.
    d->st_Dissolve.apst_Particles[1] = particles;
    d->st_Dissolve.ul_TrackCount = 1;
    d->st_Dissolve.dst_Tracks = OBJ_NewArray<MDF_tdst_PaletteFxTrack>(1);
    d->st_Dissolve.apul_SavedPalettes[0] = OBJ_NewArray<uint32_t>(4);

    MDF_tdst_Modifier* copy = MDF_Create(owner, MDF_C_Type_PaletteFx, d);
    const auto* c = static_cast<const MDF_tdst_PaletteFx*>(copy->p_Data);
    EXPECT_EQ(c->ul_CopyFlags, MDF_C_PaletteFxCopy);
    EXPECT_EQ(c->st_Dissolve.apst_Particles[0], nullptr);
    OBJ_tdst_GameObject* own = c->st_Dissolve.apst_Particles[1];
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, particles);
    EXPECT_NE(own->ul_StatusFlags & 0x10000000u, 0u);
    EXPECT_TRUE(worldtest::InTable(w->st_AllWorldObjects, own));
    // The tracks are duplicated, so the two arrays differ and either modifier can be deleted
    // first. The saved palettes are not carried over, because they are run-time state of the
    // source and not settings.
    EXPECT_NE(c->st_Dissolve.dst_Tracks, d->st_Dissolve.dst_Tracks);
    EXPECT_EQ(c->st_Dissolve.apul_SavedPalettes[0], nullptr);  // saves its own at its first apply
    // Its particle object has a generator of its own.
    EXPECT_NE(own->pst_Base->pst_Visual->pst_GO, particles->pst_Base->pst_Visual->pst_GO);
    EXPECT_EQ(GOBJ_GetTypeNumber(own->pst_Base->pst_Visual->pst_GO), uint32_t{GOBJ_C_Type_Particles});

    // From here on the clone is freed, and its pointer serves just as a value to look for in the
    // table. Deleting the original next must leave the source object intact, since the line after
    // that still reads through it.
    MDF_Delete(copy);  // takes its particle object out of the world and frees it
    EXPECT_FALSE(worldtest::InTable(w->st_AllWorldObjects, own));
    MDF_Delete(m);  // the original's particle object is not its own
    EXPECT_EQ(GOBJ_GetTypeNumber(particles->pst_Base->pst_Visual->pst_GO), uint32_t{GOBJ_C_Type_Particles});

    // A burst's copy is not triggered.
    m = MDF_Create(owner, MDF_C_Type_PaletteFx, nullptr);
    d = static_cast<MDF_tdst_PaletteFx*>(m->p_Data);
    d->ul_Mode = 1;
    // Puts the source in the middle of a burst. The trigger and its time are progress and start
    // again from zero in the copy, while the hide delay is a setting and comes across as 2.
    d->st_Burst.ul_Trigger = 1;
    d->st_Burst.f_TriggerTime = 3.0f;
    d->st_Burst.f_HideDelay = 2.0f;
    copy = MDF_Create(owner, MDF_C_Type_PaletteFx, d);
    c = static_cast<const MDF_tdst_PaletteFx*>(copy->p_Data);
    EXPECT_EQ(c->st_Burst.ul_Trigger, 0u);
    EXPECT_FLOAT_EQ(c->st_Burst.f_TriggerTime, 0.0f);
    EXPECT_FLOAT_EQ(c->st_Burst.f_HideDelay, 2.0f);
    MDF_Delete(copy);
    MDF_Delete(m);
    // The source object was never owned by a modifier, so the test removes it by hand, and does so
    // before the world that may still hold other objects is destroyed.
    OBJ_GameObject_Remove(particles, 0);
    DestroyWithObjects(w);
}

}  // namespace
}  // namespace mdftest
