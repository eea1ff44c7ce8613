/*
 * Builds network lists, networks and waypoint links as bytes, loads them by key from an archive or
 * straight from a buffer, and checks the records that come back. Loads by key run a reference
 * through the loader's queue, so pointers between records are set only once the queue is resolved.
 * The later tests do the same for two modifiers that enter themselves in shared registries. The
 * tests release what they load, in an order that leaves no registry or queued reference pointing
 * at freed memory.
 */
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "ModifiersFixture.h"

namespace mdftest {
namespace {

using namespace mdftools;

// kList + 1 and kList + 2 are used as keys too, so a new key must stay clear of them.
constexpr uint32_t kNet1 = 0x2D000001, kNet3 = 0x2D000003, kRoot = 0x2D000010, kTarget = 0x2D000011;
constexpr uint32_t kLinks = 0x2D000020, kList = 0x2D000030;

using NetworkFiles = ModifiersTest;

template <class T>
T* LoadByKey(uint32_t key, LOA_tdpfnul_Callback callback) {
    // The loader is handed the address of this local, so the queue has to be resolved before the
    // function returns. T is not checked: the callback must build that very type.
    T* out = nullptr;
    LOA_MakeFileRef(key, reinterpret_cast<void**>(&out), callback, LOA_C_MustExist);
    LOA_Resolve();
    return out;
}

// The zero key takes no place in the result: kNet3 is third in the file but ends up at index 1.
TEST_F(NetworkFiles, AListOfThreeKeysWithAZeroGivesTwoNetworks) {
    const uint32_t keys[] = {kNet1, 0, kNet3};
    Add(kList, BuildNetworkList(keys));
    Bytes list_with_tail = BuildNetworkList(keys);
    list_with_tail.insert(list_with_tail.end(), {1, 2, 3});  // a partial entry is not read
    Add(kList + 1, list_with_tail);
    Add(kList + 2, BuildNetworkList(std::vector<uint32_t>{0, 0}));
    Add(kNet1, BuildNetwork(kRoot, 0x11));
    // A root key of 0xFFFFFFFF names no object and loads as a null root.
    Add(kNet3, BuildNetwork(0xFFFFFFFFu, 0x33));
    worldtools::GaoDesc root;
    AddGao(kRoot, root);
    Open();
    for (uint32_t key : {kList, kList + 1}) {
        SCOPED_TRACE(key);
        auto* list = LoadByKey<NET_tdst_NetworkList>(key, NET_ul_CallbackLoadNetworkList);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ul_NbNetworks, 2u);
        ASSERT_NE(list->dpst_Networks[0], nullptr);
        EXPECT_EQ(list->dpst_Networks[0]->ul_Flags, 0x11u);
        EXPECT_EQ(list->dpst_Networks[0]->pst_Root, OBJ_p_LoadedForKey(kRoot));
        EXPECT_EQ(list->dpst_Networks[1]->ul_Flags, 0x33u);
        EXPECT_EQ(list->dpst_Networks[1]->pst_Root, nullptr);
        // Both lists share the networks the loader registered: free them once.
        if (key == kList + 1) {
            void* field = list;
            NET_FreeNetworkList(&field);
        } else {
            // Only the array and the list record go here, because the next pass gets the same two
            // networks again.
            OBJ_Free(list->dpst_Networks);
            OBJ_Free(list);
        }
    }
    // With nothing but zero keys there is still a list record, but no array, so the record is all
    // there is to free.
    auto* empty = LoadByKey<NET_tdst_NetworkList>(kList + 2, NET_ul_CallbackLoadNetworkList);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ul_NbNetworks, 0u);
    EXPECT_EQ(empty->dpst_Networks, nullptr);
    OBJ_Free(empty);
    OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kRoot)), 0);
}

TEST_F(NetworkFiles, StreamListEntriesAreOneWord) {
    const uint32_t keys[] = {kNet1, kNet3};
    const Bytes stream = BuildNetworkList(keys, Form::Stream);
    ASSERT_EQ(stream.size(), 8u);
    StreamForm form(true);
    auto* list = static_cast<NET_tdst_NetworkList*>(NET_LoadNetworkListFromBuffer(stream.data(), 8));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ul_NbNetworks, 2u);
    // Reading the list queued references into its array. They are withdrawn before the array is
    // freed, or a later resolve would write into freed memory.
    LOA_WithdrawRefsAfter(0);
    OBJ_Free(list->dpst_Networks);
    OBJ_Free(list);
}

// Each link is written as flags, target key, byte and value. The second entry names kNet3, which
// has no file here, and has no links.
TEST_F(NetworkFiles, WaypointLinksFillTheirRecords) {
    Add(kLinks, BuildWaypointLinks({{kNet1, {{0x5, kTarget, 7, 300}, {0x6, 0xFFFFFFFFu, 8, 9}}, {}},
                                    {kNet3, {}, {}}}));
    Add(kNet1, BuildNetwork(0, 1));
    worldtools::GaoDesc target;
    AddGao(kTarget, target);
    Open();
    // The network is only looked up: loaded first by the world's list.
    auto* net = LoadByKey<NET_tdst_Network>(kNet1, NET_ul_CallbackLoadNetwork);
    auto* links = LoadByKey<NET_tdst_Links>(kLinks, NET_ul_CallbackLoadWaypointLinks);
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->ul_NbEntries, 2u);
    const NET_tdst_Entry& e = links->dst_Entries[0];
    EXPECT_EQ(e.pst_Network, net);
    ASSERT_EQ(e.ul_NbLinks, 2u);
    EXPECT_EQ(e.dst_Links[0].uw_Flags, 0x5);
    EXPECT_EQ(e.dst_Links[0].uw_FlagsLoaded, 0x5);
    EXPECT_EQ(e.dst_Links[0].uc_ByteLoaded, 7);
    EXPECT_EQ(e.dst_Links[0].uw_Value, 300);
    // The link description carries no length, so it is still zero after the load.
    EXPECT_EQ(e.dst_Links[0].f_Length, 0.0f);
    EXPECT_EQ(e.dst_Links[0].pst_Target, OBJ_p_LoadedForKey(kTarget));
    EXPECT_EQ(e.dst_Links[1].pst_Target, nullptr);
    EXPECT_EQ(links->dst_Entries[1].dst_Links, nullptr);  // no links: no array
    EXPECT_EQ(links->dst_Entries[1].pst_Network, nullptr);  // not loaded: looked up only
    // Freeing the links leaves the network and the target object alone, so both are released
    // separately afterwards.
    NET_FreeLinkRecord(links);
    OBJ_Free(net);
    OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kTarget)), 0);
}

// The cases claim too many entries, too many links in one entry, and three entries where two are
// written; the last is shorter than one word. The third matters most, as two whole entries are
// read before the data runs out.
TEST_F(NetworkFiles, CountsPastTheFileBuildNothing) {
    WaypointEntryDesc big_links{kNet1, {{}}, 0x10000000};
    const Bytes cases[] = {
        BuildWaypointLinks({}, 0x20000000),
        BuildWaypointLinks({big_links}),
        BuildWaypointLinks({{kNet1, {{}}, {}}, {kNet3, {}, {}}}, 3),
        Bytes{1, 2, 3},
    };
    for (const Bytes& c : cases) {
        EXPECT_EQ(NET_LoadWaypointLinksFromBuffer(c.data(), static_cast<uint32_t>(c.size())), nullptr);
    }
    // The references queued before the fault were withdrawn: resolving them
    // writes nothing into the freed records (AddressSanitizer watches).
    LOA_Resolve();
    const Bytes short_network{1, 2, 3, 4, 5};
    EXPECT_EQ(NET_LoadNetworkFromBuffer(short_network.data(), 5), nullptr);
}

// ------------------------------------------------------------------ VoiceBank and VisibilityVolume

using SoundAndVolumes = ModifiersTest;

TEST_F(SoundAndVolumes, VoiceBankRegistersAtLoadOnly) {
    RUXA_gb_SoundOn = 1;
    // The fixture's teardown turns the sound off again but does not reset this flag, so the test
    // does so at its end.
    RUXA_gb_UseEditorIds = true;
    // The manager must exist before the load, which is when the bank registers.
    CVoiceManager* voices = CVoiceManager::Create();
    ASSERT_NE(voices, nullptr);
    MDF_tdst_Modifier* m = nullptr;
    ASSERT_GT(Load({{MDF_C_Type_VoiceBank, 0, VoiceBankBlock({})}}, Form::File, &m), 0);
    ASSERT_EQ(voices->ul_BankCount, 1u);
    EXPECT_EQ(voices->apst_Banks[0]->ul_BankId, 5u);
    EXPECT_EQ(voices->apst_Banks[0]->pst_Owner, owner);
    EXPECT_EQ(voices->apst_Banks[0]->ul_State, 1u);  // editor ids: loaded as a bank set
    EXPECT_EQ(static_cast<MDF_tdst_VoiceBank*>(m->p_Data)->pul_Events[1], 0xFFFFFFFFu);
    MDF_tdst_Modifier* copy = MDF_Create(owner, MDF_C_Type_VoiceBank, m->p_Data);
    EXPECT_EQ(voices->ul_BankCount, 1u);  // a copy registers nothing
    MDF_Delete(copy);                     // but its destroy unregisters the id
    EXPECT_EQ(voices->ul_BankCount, 0u);
    // The bank is already gone from the manager, so this destroy has nothing left to unregister.
    // It still comes before the manager is destroyed.
    Free(m);
    CVoiceManager::Destroy();
    RUXA_gb_UseEditorIds = false;
}

TEST_F(SoundAndVolumes, VisibilityVolumeRegistersOnceAndRemovesOnlyItsOwn) {
    // The registry is global, so it is emptied first for the counts below to start at zero.
    COL_VolumeRegistry_Reset();
    const COL_tdst_VolumeRegistry& r = COL_gst_VolumeRegistry;
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(0x2000);
    VisibilityVolumeDesc room{1, 0, 0x44, 0, 0};
    MDF_tdst_Modifier* mine = nullptr;
    ASSERT_GT(Load({{MDF_C_Type_VisibilityVolume, 0, VisibilityVolumeBlock(room)}}, Form::File, &mine), 0);
    owner->pst_Extended->pst_Modifiers = mine;
    MDF_tdst_Modifier* theirs = MDF_Create(other, MDF_C_Type_VisibilityVolume, mine->p_Data);  // a copy, not registered
    other->pst_Extended->pst_Modifiers = theirs;
    // This one carries two keys, 0x44 and 0x55, and is counted as a portal, not as a volume.
    MDF_tdst_Modifier* portal = MDF_Create(other, MDF_C_Type_VisibilityVolume, nullptr);
    *static_cast<MDF_tdst_VisibilityVolume*>(portal->p_Data) = {1, 0x44, 0x55, 0};
    theirs->pst_Next = portal;

    // Registration happens in this pass, not at load or creation. Three calls give two volumes and
    // one portal, since the repeated call for the owner adds nothing.
    MDF_WorldPassApply(owner);
    MDF_WorldPassApply(owner);  // once
    MDF_WorldPassApply(other);
    ASSERT_EQ(r.l_NbVolumes, 2);
    EXPECT_EQ(r.ast_Volume[0].pst_Owner, owner);
    EXPECT_EQ(r.ast_Volume[1].pst_Owner, other);
    ASSERT_EQ(r.l_NbPortals, 1);
    EXPECT_EQ(LOA_GetHandleKey(r.ast_Portal[0].pst_HandleB), 0x55u);

    // The first room with the key is the owner's; the other object's stays.
    owner->pst_Extended->pst_Modifiers = nullptr;
    // The owner's chain was cleared first, so the owner keeps no pointer to the deleted modifier
    // when teardown removes it.
    MDF_Delete(mine);
    ASSERT_EQ(r.l_NbVolumes, 1);
    EXPECT_EQ(r.ast_Volume[0].pst_Owner, other);
    // Removing the object also takes its room and portal out of the registry, so neither modifier
    // is deleted by hand.
    OBJ_GameObject_Remove(other, 0);
    EXPECT_EQ(r.l_NbVolumes, 0);
    EXPECT_EQ(r.l_NbPortals, 0);
}

}  // namespace
}  // namespace mdftest
