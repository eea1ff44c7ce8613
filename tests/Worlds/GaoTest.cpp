/*
 * Builds object files from descriptions, packs them into an archive, loads them through LoadObject
 * and compares the record with what the description said. A test fills a GaoDesc, adds it and the
 * files it names with AddGao and Add, then calls Open, so the files have to be collected before
 * that. What a key loaded is looked up with OBJ_p_LoadedForKey, and objects loaded as references
 * are removed by the test as well. The later tests change counts, cut bytes or drop files to see
 * that the loader refuses them or stops in time.
 */
#include "WorldsFixture.h"
#include "ActionWriter.h"
#include "CollisionWriter.h"

#include <algorithm>
#include <bit>
#include <string>

#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "GroupWriter.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "ModifierWriter.h"
#include "ScriptWriter.h"
#include "GraphicObjectWriter.h"
#include "LightWriter.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "MeshWriter.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "TrackListWriter.h"

namespace worldtest {
namespace {

using worldtools::Matrix;
using worldtools::VisualDesc;

constexpr uint32_t kObject = 0x2B000001;
constexpr uint32_t kOther = 0x2B000002;
constexpr uint32_t kMesh = 0x2B000003;  // a graphic object file the archive holds
// Base of a run of keys: a test adds the version, case number or cut length to it, so the other
// keys stand outside that run.
constexpr uint32_t kVersions = 0x2C000000;

using GameObjectFile = WorldsTest;

// A visual with a word array and every block.
VisualDesc RichVisual() {
    VisualDesc v;
    v.flags = 0xFFFFFFFF;
    v.byte18 = 0x18;
    v.byte16 = 0x16;
    v.w = 0x0C;  // sort level 12: -4
    v.words = {1, 2, 3};
    v.blockAWord = 1;
    v.textureKey = 0x77;
    v.textureEntries = {2, 0};
    return v;
}

// An object whose every part can be checked after a load.
GaoDesc RichObject(uint32_t version) {
    GaoDesc d;
    d.version = version;
    // The bits announce the blocks of the file, so a field set below needs its bit on: 0x1000 is
    // the base record, 0x2000 the extended one, 0x4000 the visual, 0x200000 the attached entries
    // and 0x20000000 the sound block.
    d.identity = 0x1000 | 0x4000 | 0x2000 | 0x200000 | 0x20000000 | 0x40 | 0x10000;
    d.name = "Crate";
    d.extraFlags = 0x2F;  // target link without data; the low nibble is dropped
    // Zero is not kept: the loaded record has 16. The control byte below comes back as 15, which
    // is 0x0C with its two low bits set.
    d.extraByte = 0;
    d.controlByte = 0x0C;
    d.lod = 3;
    d.lodDistance = 200;
    d.customBits = 0x81;
    d.matrix = Matrix::Translation(1, 2, 3);
    d.volume = {worldtools::Vec3{-1, -2, -3}, {1, 2, 3}, {}, {}};
    d.visual = RichVisual();
    d.attachedMatrices = {Matrix::Translation(3, 4, 5)};
    d.customFlags = 0x1234;
    d.scriptOrder = 42;
    d.extendedByte = 9;
    d.recorderFlags = 0xF;
    d.extendedValue = 0xCAFE;
    d.visibilityDistance = 50.0f;
    d.sound = {24, {5, 6, 7, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(0.5f)}};
    // Word i holds 100 + i, so a loaded value tells which file word it came from.
    for (uint32_t i = 0; i < 22; ++i) d.scriptParams[i] = 100 + i;
    return d;
}

// A failed ASSERT leaves this helper and not the test that called it, so the callers still ask
// whether the object is null before they remove it.
void ExpectRichObject(const OBJ_tdst_GameObject* o, uint32_t version) {
    ASSERT_NE(o, nullptr);
    SCOPED_TRACE(version);
    EXPECT_EQ(o->ul_IdentityFlags, 0x1000u | 0x4000 | 0x2000 | 0x200000 | 0x20000000 | 0x40 | 0x10000);
    EXPECT_EQ(o->uc_ExtraFlags, 0x20);
    EXPECT_EQ(o->uc_ExtraByte, 16);
    EXPECT_EQ(o->uc_ControlFlags, 15);
    EXPECT_EQ(o->uc_LOD, 3);
    EXPECT_EQ(o->uc_LODDistance, 200);
    EXPECT_EQ(o->uc_CustomBits, 0x81);
    EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.z, 3.0f);
    EXPECT_EQ(o->pst_Matrices[0].ul_Type, MATH_Ci_TypeTranslation);
    EXPECT_FLOAT_EQ(o->pst_Matrices[1].T.z, 3.0f);  // the initial matrix too
    EXPECT_FLOAT_EQ(o->pst_BV[4], 2.0f);
    // The file gives the second box as zeros, yet float 7, the y of its minimum, is expected as
    // -2: the load fills it from the first box.
    EXPECT_FLOAT_EQ(o->pst_BV[6 + 1], -2.0f);

    const OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    uint32_t flags = 0xFFFFFFFF;
    // Older versions lose flag bits: 0x1C0200 in those below version 9, leaving 0xFFE3FDFF of the
    // full mask, and 0xC0200 in version 9, leaving 0xFFF3FDFF.
    if (version < 9) flags &= ~0x100000u;
    if (version < 10) flags &= ~0xC0200u;
    EXPECT_EQ(v->ul_DrawMask, flags);
    EXPECT_EQ(v->uc_Byte18, version >= 3 ? 0x18 : 0);
    EXPECT_EQ(v->uc_Byte16, version >= 5 ? 0x16 : 0);
    EXPECT_EQ(v->c_Byte19, -4);
    ASSERT_NE(v->pul_Words, nullptr);
    EXPECT_EQ(v->pul_Words[0], 3u);
    EXPECT_EQ(v->pul_Words[3], 3u);
    EXPECT_EQ(v->pst_GO, nullptr);

    const OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    ASSERT_EQ(a->ul_Count, 1u);
    EXPECT_FLOAT_EQ(static_cast<const MATH_tdst_Matrix*>(a->p_Entries)[0].T.y, 4.0f);

    const OBJ_tdst_Extended* e = o->pst_Extended;
    EXPECT_EQ(e->uw_CustomFlags, 0x1234);
    EXPECT_EQ(e->uw_CustomFlagsLoaded, 0x1234);
    EXPECT_EQ(e->uc_ScriptOrder, 42);
    EXPECT_EQ(e->uc_FileByte, 9);
    EXPECT_EQ(e->ul_FileValue, 0xCAFEu);
    EXPECT_FLOAT_EQ(e->f_VisibilityDistance, 0.0f);
    // Of the 0xF in the file, bit 0x8 is dropped whatever the version, bit 0x2 counts from version
    // 6 and bit 0x1 from version 8: first 0x4, then 0x6, then 0x7.
    const uint16_t recorder = version >= 8 ? 0x7 : version >= 6 ? 0x6 : 0x4;
    EXPECT_EQ(e->uw_RecorderFlags, recorder);
    EXPECT_EQ(e->w_Index1, -1);
    EXPECT_EQ(e->w_Index2, -1);
    ASSERT_NE(e->pst_Sound, nullptr);
    EXPECT_EQ(e->pst_Sound->l_Id, 5);
    EXPECT_FLOAT_EQ(e->pst_Sound->f_Value2, 0.5f);
    ASSERT_NE(e->pst_Design, nullptr);
    EXPECT_EQ(e->pst_Design->aul_Head[0], 100u);
    // 111 is file word 11. The tail begins at word 15, so its index 6 is word 21, while index 4,
    // word 19, holds 120 in place of 119.
    EXPECT_EQ(e->pst_Design->aul_Objects[0], 111u);
    EXPECT_EQ(e->pst_Design->aul_Tail[4], 120u);  // word 19 takes word 20
    EXPECT_EQ(e->pst_Design->aul_Tail[6], 121u);
    EXPECT_NE(e->pst_WindReceiver, nullptr);
}

TEST_F(GameObjectFile, EveryVersionLoads) {
    for (uint32_t version = 0; version <= 10; ++version) AddGao(kVersions + version, RichObject(version));
    Open();
    for (uint32_t version = 0; version <= 10; ++version) {
        OBJ_tdst_GameObject* o = LoadObject(kVersions + version);
        ExpectRichObject(o, version);
        if (o) OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(GameObjectFile, StreamFormLoadsTheSameObject) {
    archive::StreamWriter stream;
    stream.AddFile(kObject, worldtools::BuildGao(RichObject(10), Form::Stream));
    archive::ArchiveWriter writer;
    // The stream is stored under a key made of 0xFF000000 and the bin index of the object's key;
    // it has to stand there for LOA_BeginSpeedMode to find it.
    writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(kObject), stream.Finish());
    Open(std::move(writer));
    // The switch goes on before speed mode begins and off after it ends, with the object loaded in
    // between. It is global, so leaving it on would reach the next test.
    LOA_gb_DynamicLoading = 1;
    LOA_BeginSpeedMode(kObject, 0);
    ASSERT_TRUE(LOA_IsSpeedModeReading());
    OBJ_tdst_GameObject* o = LoadObject(kObject);
    LOA_EndSpeedMode();
    LOA_gb_DynamicLoading = 0;
    ExpectRichObject(o, 10);
    if (o) OBJ_GameObject_Remove(o, 0);
}

TEST_F(GameObjectFile, OldVisualWordChoosesBlocksAndFlags) {
    struct Case {
        const char* what;
        uint32_t w;
        uint32_t flags_after;
        bool texture, ref1, ref2;
    } cases[] = {
        {"all blocks", 0x0, 0x7FFFFFFF, true, true, true},
        {"bit 11 drops flags 0x70000000", 0x800, 0x0FFFFFFF, true, true, true},
        {"bit 12 flips flags", 0x1000, 0x7FFFFFFF ^ 0x02C1A800u, true, true, true},
        {"bit 9: no texture block", 0x200, 0x7FFFFFFF, false, true, true},
        {"bits 8, 10, 13: no blocks A, C, D", 0x2500, 0x7FFFFFFF, true, false, false},
    };
    uint32_t key = kVersions;
    for (const Case& c : cases) {
        GaoDesc d;
        d.version = 3;
        d.identity = 0x7000;
        d.visual.flags = 0x7FFFFFFF & ~0x1C0200u;  // bits versions below 10 drop anyway
        d.visual.w = c.w;
        d.visual.textureKey = 0x55;
        d.visual.refObjectKey1 = kOther;
        d.visual.refObjectKey2 = kOther;
        d.scriptOrder = 17;  // the field after the visual, to check the alignment
        AddGao(key++, d);
    }
    AddGao(kOther, GaoDesc{});
    Open();
    key = kVersions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrace_Log().clear();
        OBJ_tdst_GameObject* o = LoadObject(key++);
        ASSERT_NE(o, nullptr);
        const OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
        // With w = 0x800 the flags lose 0x70000000, so 0x7FFFFFFF becomes 0x0FFFFFFF; with 0x1000
        // the flipped bits were all set, so the flip clears them. None of them lies in 0x1C0200,
        // so that mask can be taken off the expected value as well.
        EXPECT_EQ(v->ul_DrawMask, c.flags_after & ~0x1C0200u);
        ASSERT_EQ(v->pst_SharedTexture != nullptr, c.texture);
        if (c.texture) {
            EXPECT_EQ(static_cast<const SharedTexture*>(v->pst_SharedTexture)->ul_Key, 0x55u);
        }
        EXPECT_EQ(v->pst_RefObject1 != nullptr, c.ref1);
        EXPECT_EQ(v->pst_RefObject2 != nullptr, c.ref2);
        if (c.ref1) {
            EXPECT_EQ(v->pst_RefObject1, OBJ_p_LoadedForKey(kOther));
        }
        EXPECT_EQ(o->pst_Extended->uc_ScriptOrder, 17);
        OBJ_GameObject_Remove(o, 0);
    }
    // Both references name this one object. It outlasts the removal of the objects that refer to
    // it, so it is looked up by key and removed here.
    OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kOther)), 0);
}

TEST_F(GameObjectFile, StatusWordAtLoad) {
    struct Case {
        const char* what;
        uint32_t identity;
        uint32_t file;
        // What the load makes of the file's word: 0x20000000 gains 0x200000, 0x40000000 gains
        // 0x400000, and 0xAB83 loses its two low bits to become 0xAB80. Bit 0x20 goes with the
        // overlap list, whether the status asks for it by 0x100000 or the object has a script.
        uint32_t loaded;
        bool overlap;
    } cases[] = {
        {"hidden at load", 0x0, 0x20000000, 0x20200000, false},
        {"deactivated at load", 0x0, 0x40000000, 0x40400000, false},
        {"run-time bits are dropped, file byte kept", 0x0, 0x00000003 | 0xAB00 | 0x80, 0xAB80, false},
        {"overlap list without script", 0x2000, 0x100000, 0x100020, true},
        {"script has its overlap list", 0x2020, 0x0, 0x20, true},
        {"keep-overlap bit without extended record", 0x0, 0x100000, 0x100020, true},
    };
    uint32_t key = kVersions;
    for (const Case& c : cases) {
        GaoDesc d;
        d.identity = c.identity;
        d.status = c.file;
        AddGao(key++, d);
    }
    Open();
    key = kVersions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = LoadObject(key++);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ul_StatusFlags, c.loaded);
        // The keep-overlap case with identity 0 expects partners too, so the load has to make an
        // extended record that the file does not announce.
        const COL_tdst_CollisionData* col = o->pst_Extended ? o->pst_Extended->pst_Col : nullptr;
        EXPECT_EQ(col && col->pst_Partners, c.overlap);
        OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(GameObjectFile, SubResourcesAreReferencedByKey) {
    LGT_InitModule();  // the light is read as the engine reads it
    GaoDesc d;
    d.version = 2;
    d.identity = 0x1000 | 0x2000 | 0x400000 | 0x1000000 | 0x200000 | 0x800000 | 0x20 | 0x2000000 | 0x40000 |
                 0x10 | 0x700 | 0x8000000;
    d.fatherKey = kOther;
    d.localMatrix = Matrix::Translation(0, 0, 9);
    // The second key, 0xFFFFFFFF, names no object: the entry still counts, with a null object.
    d.attachedObjects = {{kOther, 11}, {0xFFFFFFFF, 12}};
    d.groupKey = 0x91;
    d.instanceKey = 0x92;
    d.eventTracksKey = 0x93;
    // Not in the archive: the loader then looks the key itself up as a file
    // position, so it must lie past the archive's end to find nothing.
    d.waypointKey = 0x0F000094;
    d.lightKey = 0x95;
    d.collisionKey = 0x96;
    d.cobSetKey = 0x97;
    AddGao(kObject, d);
    AddGao(kOther, GaoDesc{});
    // The group file names list 0x90, whose one member is kOther. With the father and the attached
    // object, that key is asked for in three places, and all three must lead to the same object.
    Add(0x91, grptools::BuildGroup(0x90, 0x5A));
    const uint32_t members[] = {kOther};
    Add(0x90, worldtools::BuildObjectList(members));
    Add(0x92, scripttools::BuildInstance(0, 0));  // an instance without a model
    Add(0x95, gobjtools::BuildLightFile({}));
    Add(0x96, coltools::BuildZoneSet({.shortForm = true}));
    Add(0x97, coltools::BuildCobSet({}));
    tracktools::TrackList tracks;
    tracks.tracks.resize(2);
    Add(0x93, tracktools::BuildTrackList(tracks));
    Open();
    OBJ_tdst_GameObject* o = LoadObject(kObject);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o->pst_Extended->pst_Ai, nullptr);
    OBJ_tdst_GameObject* other = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kOther));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy->pst_Father, other);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy->pst_FatherInit, other);
    EXPECT_FLOAT_EQ(o->pst_Base->pst_Hierarchy->st_LocalMatrix.T.z, 9.0f);
    const auto* links = static_cast<const OBJ_tdst_AttachedObject*>(o->pst_Base->pst_AddMatrix->p_Entries);
    ASSERT_EQ(o->pst_Base->pst_AddMatrix->ul_Count, 2u);
    EXPECT_EQ(links[0].pst_Object, other);
    EXPECT_EQ(links[0].ul_First, 0u);
    EXPECT_EQ(links[0].ul_Value, 11u);
    EXPECT_EQ(links[1].pst_Object, nullptr);
    GRP_tdst_Group* group = o->pst_Extended->pst_Group;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ul_Flags, 0x5Au);
    EXPECT_EQ(group->ul_NbUses, 0u);
    EXPECT_EQ(GRP_ul_GetNbEntries(group), 1u);
    EXPECT_EQ(GRP_GetObjectByIndex(group, 0), other);
    GRP_AddUse(group);  // as the world's set-up counts it: the removal below frees it
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_ZoneSet, OBJ_p_LoadedForKey(0x96));
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet, OBJ_p_LoadedForKey(0x97));
    EXPECT_NE(o->pst_Extended->pst_Col->pst_CobSet, nullptr);
    ASSERT_NE(o->pst_Extended->pst_Light, nullptr);
    EXPECT_EQ(GOBJ_GetTypeNumber(o->pst_Extended->pst_Light), GOBJ_C_Type_Light);
    EXPECT_EQ(o->pst_Extended->pst_Light, OBJ_p_LoadedForKey(0x95));
    ASSERT_NE(o->pst_Extended->pst_Events, nullptr);
    // The track list's data is the loaded file's.
    ASSERT_NE(o->pst_Extended->pst_Events->pst_SharedData, nullptr);
    EXPECT_EQ(o->pst_Extended->pst_Events->pst_SharedData->uw_NumTracks, 2);
    // The tracks are used where the file lies in memory and are not copied: both sides are engine
    // addresses, the second found from the key by way of its archive position.
    EXPECT_EQ(plat::ToEngineAddress(o->pst_Extended->pst_Events->pst_SharedData),
              LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(0x93)));
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs, 0u);
    OBJ_GameObject_Remove(o, 0);
    OBJ_GameObject_Remove(other, 0);
}

TEST_F(GameObjectFile, GraphicKeysTheArchiveLacksAreDropped) {
    GaoDesc d;
    d.identity = 0x1000 | 0x2 | 0x40000000;
    // Three slots with a visual in the middle: the empty ones keep their place as null, so the
    // count is 3 and the visual stays at index 1.
    d.keptVisuals = {std::nullopt, VisualDesc{}, std::nullopt};
    d.keptVisuals[1]->graphicKey = kMesh;          // in the archive: referenced
    d.keptVisuals[1]->materialKey = 0x0BADBAD0;   // not in it: dropped
    d.actionKitKey = 0x98;
    d.animWords = {0x81, 0x82, 0x83};
    AddGao(kObject, d);
    Add(kMesh, meshtools::BuildMesh(meshtools::BoxMesh(1, 1, 1)));
    Add(0x98, acttools::BuildActionKit({0, 0}));
    Open();
    OBJ_tdst_GameObject* o = LoadObject(kObject);
    ASSERT_NE(o, nullptr);
    const ANI_tdst_Data* anim = o->pst_Base->pst_AnimData;
    ASSERT_EQ(anim->ul_NbKeptVisuals, 3u);
    EXPECT_EQ(anim->dpst_KeptVisuals[0], nullptr);
    EXPECT_NE(anim->dpst_KeptVisuals[1], nullptr);
    EXPECT_EQ(anim->dpst_KeptVisuals[2], nullptr);
    ASSERT_NE(anim->dpst_KeptVisuals[1]->pst_GO, nullptr);
    EXPECT_EQ(anim->dpst_KeptVisuals[1]->pst_GO, OBJ_p_LoadedForKey(kMesh));
    EXPECT_EQ(anim->dpst_KeptVisuals[1]->pst_Material, nullptr);
    ASSERT_NE(anim->pst_ActionKit, nullptr);  // the kit is loaded with the object
    EXPECT_EQ(anim->pst_ActionKit->uw_NbActions, 2);
    // The three words wait as keys for the hand-over.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(anim->apst_Layers[0]), 0x81u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(anim->pst_CurrentBoneTable), 0x82u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(anim->pst_ModelGroup), 0x83u);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(GameObjectFile, ShortSoundBlockKeepsItsDefaults) {
    LGT_InitModule();
    GaoDesc d;
    // 0x20000000 is the sound block, 0x2000 the extended record and 0x10 the light, whose key
    // follows the sound in the file. With size word 12 the block ends after 16 bytes; taking 24
    // would read the light key from the wrong place.
    d.identity = 0x20002010;
    d.sound = {12, {5, 6, 7, 99, 99}};
    d.lightKey = 0x95;  // the field after the block
    AddGao(kObject, d);
    Add(0x95, gobjtools::BuildLightFile({}));
    Open();
    OBJ_tdst_GameObject* o = LoadObject(kObject);
    ASSERT_NE(o, nullptr);
    const OBJ_tdst_SoundParams* s = o->pst_Extended->pst_Sound;
    EXPECT_EQ(s->l_Id, 5);
    EXPECT_EQ(s->ul_Word2, 7u);
    EXPECT_FLOAT_EQ(s->f_Value1, -1.0f);
    EXPECT_FLOAT_EQ(s->f_Value2, -1.0f);
    ASSERT_NE(o->pst_Extended->pst_Light, nullptr);
    EXPECT_EQ(GOBJ_GetTypeNumber(o->pst_Extended->pst_Light), GOBJ_C_Type_Light);
    EXPECT_EQ(o->pst_Extended->pst_Light, OBJ_p_LoadedForKey(0x95));
    OBJ_GameObject_Remove(o, 0);
}

// The object is kept here, unlike with the damaged files below, but the read stops at the block.
// The script order comes before it and is 31; the cob set key comes after it, so no cob set and no
// cob flag are expected.
TEST_F(GameObjectFile, BlocksOnlyTheirSubsystemCanMeasureEndTheRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> chain;
        uint8_t extra_flags;
    } cases[] = {
        {"modifier chain", {1, 2, 3, 4}, 0x00},
        {"wind receiver data", {}, 0x10},
    };
    uint32_t key = kVersions;
    for (const Case& c : cases) {
        GaoDesc d;
        d.identity = 0x2100;
        d.modifierChain = c.chain;
        d.extraFlags = c.extra_flags;
        d.targetLinkData = {};  // the receiver's two words are missing
        d.cobSetKey = 0x97;
        d.scriptOrder = 31;
        AddGao(key++, d);
    }
    Add(0x97, coltools::BuildCobSet({}));
    Open();
    key = kVersions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrace_Log().clear();
        OBJ_tdst_GameObject* o = LoadObject(key++);
        ASSERT_NE(o, nullptr);  // kept as read so far
        EXPECT_EQ(o->pst_Extended->uc_ScriptOrder, 31);
        EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet, nullptr);  // behind the block: not read
        EXPECT_EQ(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs, 0u);
        EXPECT_EQ(o->pst_Extended->pst_Modifiers, nullptr);  // nothing of a damaged chain stays
        OBJ_GameObject_Remove(o, 0);
    }
}

// Where the track list's loader reports a damaged file, it looks at whether
// the mesh the visual names, earlier in the file, is loaded already.
bool g_mesh_loaded_before_tracks = false;
// Called by the track list's loader during LoadObject, so it sees what is loaded at that moment.
// The result goes through a global since the handler is a plain function.
void NoteTrackReport(uint32_t, const char*, uint32_t) {
    g_mesh_loaded_before_tracks = OBJ_p_LoadedForKey(kMesh) != nullptr;
}

// References are loaded in the order the file names them: the mesh of the visual first, then the
// track list. Fetching the mesh at the end would give the same object but leave the flag false.
TEST_F(GameObjectFile, ReferencesAreQueuedWhereTheFileNamesThem) {
    GaoDesc d;
    d.identity = 0x1000 | 0x4000 | 0x2000 | 0x2000000;
    d.visual.graphicKey = kMesh;   // before the track list
    d.eventTracksKey = 0x93;
    AddGao(kObject, d);
    Add(kMesh, meshtools::BuildMesh(meshtools::BoxMesh(1, 1, 1)));
    Add(0x93, Bytes{1, 2, 3});  // too short for a track list: its loader reports
    Open();
    g_mesh_loaded_before_tracks = false;
    EVE_SetLoadReportHandler(NoteTrackReport);
    OBJ_tdst_GameObject* o = LoadObject(kObject);
    // Taken off again at once, so that reports in later tests do not reach it.
    EVE_SetLoadReportHandler(nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(g_mesh_loaded_before_tracks);
    EXPECT_EQ(o->pst_Base->pst_Visual->pst_GO, OBJ_p_LoadedForKey(kMesh));
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(GameObjectFile, ADamagedFileWithdrawsTheReferencesItQueued) {
    GaoDesc d;
    d.identity = 0x2000 | 0x2000000 | 0x20000000;
    d.eventTracksKey = 0x93;   // queued before the damage
    d.sound.sizeWord = 24;
    Bytes bytes = worldtools::BuildGao(d);
    // The track list key comes before the sound block, so by the time the cut is met its reference
    // is already waiting.
    bytes.resize(bytes.size() - 6);  // the sound block cut
    Add(kObject, bytes);
    tracktools::TrackList tracks;
    tracks.tracks.resize(1);
    Add(0x93, tracktools::BuildTrackList(tracks));
    Open();
    EXPECT_EQ(LoadObject(kObject), nullptr);
    // The freed object's track list slot is neither loaded nor written.
    EXPECT_EQ(LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(0x93)), BIG_C_InvalidKey);
    // The invalid address above means that the track file was not brought in; a waiting count of 0
    // means that nothing is left to be written later.
    EXPECT_EQ(LOA_GetWaitingRefCount(), 0);
}

TEST_F(GameObjectFile, NewerVersionsStopTheProgram) {
    GaoDesc d;
    d.version = 11;
    AddGao(kObject, d);
    Open();
    // Version 10 is the newest that loads. The program is ended with code 255, so the load runs in
    // a child process that EXPECT_EXIT watches.
    EXPECT_EXIT(LoadObject(kObject), testing::ExitedWithCode(255), "");
}

TEST_F(GameObjectFile, DamagedFilesGiveNothing) {
    // The cases start from a version 10 object that loads and then spoil it; those that replace
    // the identity first cut it down to the blocks they need.
    auto with = [](auto change) {
        GaoDesc d = RichObject(10);
        change(d);
        return d;
    };
    // The overrides write a count that the data does not match. 0x40000000 words of four bytes are
    // 2^32 bytes, which is 0 in 32 bits, so a check of the wrapped product would let that one
    // through.
    struct Case {
        const char* what;
        GaoDesc desc;
    } cases[] = {
        {"wrong magic", with([](GaoDesc& d) { d.magic = ".gai"; })},
        {"name longer than the file", with([](GaoDesc& d) { d.nameLengthOverride = 0x7FFFFFFF; })},
        {"word array longer than the file", with([](GaoDesc& d) { d.visual.wordCountOverride = 0x40000000; })},
        {"texture entries beyond the file", with([](GaoDesc& d) { d.visual.textureEntryCountOverride = 0xFFFFFFFF; })},
        {"texture entry beyond the file",
         with([](GaoDesc& d) {
             d.visual.textureEntries = {0x0AAAAAAB};
             d.visual.textureEntriesWithoutData = true;
         })},
        {"attached matrices beyond the file", with([](GaoDesc& d) { d.attachedCountOverride = 0x01000000; })},
        {"attached objects beyond the file",
         with([](GaoDesc& d) {
             d.identity |= 0x1000000;
             d.attachedCountOverride = 0x20000000;
         })},
        {"kept visuals beyond the file",
         with([](GaoDesc& d) {
             d.identity = 0x1002;
             d.keptVisualCountOverride = 0xFFFFFFF0;
         })},
        {"animation and visual together", with([](GaoDesc& d) { d.identity |= 0x2; })},
        {"sound block cut", with([](GaoDesc& d) {
             d.identity = 0x20002000;
             d.sound.sizeWord = 24;
         })},
    };
    uint32_t key = kVersions;
    for (Case& c : cases) {
        Bytes bytes = worldtools::BuildGao(c.desc);
        // The cut is made on the finished bytes, and the case is found by its text: rename it in
        // one place alone and the file stays whole.
        if (std::string(c.what) == "sound block cut") bytes.resize(bytes.size() - 6);
        Add(key++, bytes);
    }
    Open();
    key = kVersions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrace_Log().clear();
        EXPECT_EQ(LoadObject(key++), nullptr);
        // Nothing the file named is kept: a shared texture it took went with it.
        EXPECT_EQ(GOBJ_GetSharedTextures(), nullptr);
    }
}

TEST_F(GameObjectFile, EveryCutOfAFileIsRefused) {
    for (uint32_t version : {1u, 10u}) {
        GaoDesc d = RichObject(version);
        d.identity |= 0x400000 | 0x80000;
        d.fatherKey = kOther;
        const Bytes full = worldtools::BuildGao(d);
        // The files of the round before are dropped and the archive is closed, so that Open brings
        // in the cuts of this version.
        files_.clear();
        // Key kVersions + n holds the first n bytes, from the empty file up to one byte short. The
        // whole file under kObject is the check that the cuts fail for their length and not for
        // their contents.
        for (size_t n = 0; n < full.size(); ++n) Add(kVersions + static_cast<uint32_t>(n), Bytes(full.begin(), full.begin() + n));
        Add(kObject, full);
        BIG_Close();
        Open();
        for (size_t n = 0; n < full.size(); ++n) {
            ASSERT_EQ(LoadObject(kVersions + static_cast<uint32_t>(n)), nullptr) << version << " " << n;
        }
        EXPECT_EQ(OBJ_p_LoadedForKey(kOther), nullptr);  // no cut queued the father
        OBJ_tdst_GameObject* o = LoadObject(kObject);
        EXPECT_NE(o, nullptr);
        OBJ_GameObject_Remove(o, 0);
        OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kOther)), 0);
    }
}

}  // namespace
}  // namespace worldtest
