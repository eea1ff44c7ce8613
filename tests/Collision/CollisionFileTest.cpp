// The five collision files read from memory in both forms, damaged files,
// and the game-material lookup.
#include "CollisionFixture.h"

#include "Libraries/ENGine/Sources/WORld/LineEvt.h"

namespace coltest {
namespace {

using coltools::CobDesc;
using coltools::ZoneDesc;

using CollisionFiles = CollisionTest;

// A unit quad of two triangles in one element, its cell given max corner first.
CobDesc Quad() {
    CobDesc d;
    d.kind = 5;
    d.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    coltools::CobElementDesc e;
    e.materialId = 7;
    e.reserved = 3;
    e.triangles = {{0, 1, 2}, {0, 2, 3}};
    d.elements = {e};
    // The two triangles share the diagonal between points 0 and 2, so each names the other by its
    // index. 0xFFFF marks a side with no neighbour.
    d.neighbours = std::vector<std::array<uint16_t, 3>>{{0xFFFF, 1, 0xFFFF}, {0, 0xFFFF, 0xFFFF}};
    universetools::LineEventDesc event;
    event.flags = 4;
    event.end = {1, 0, 0};
    d.lineEvents = {event};
    return d;
}

TEST_F(CollisionFiles, TriangleCobsReadTheirSectionsByForm) {
    struct Case {
        const char* what;
        Form form;
        bool marker;
        uint8_t flags;
        // What the loaded cob should hold, not what the description asks for: each case is given
        // neighbours and a cell, and marker, flag and form decide which of them are read.
        bool neighbours, cells;
    } cases[] = {
        {"archive, marker, cells", Form::File, true, 0x08, true, true},
        {"archive, marker, no cell flag", Form::File, true, 0x00, true, false},
        // Without the marker the next word is the line-event count.
        {"archive, no marker: no cells either", Form::File, false, 0x08, false, false},
        {"stream: always neighbours", Form::Stream, true, 0x08, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CobDesc d = Quad();
        d.flags = c.flags | 0x01;  // bit 0 never comes from the file
        d.marker = c.marker;
        // The list names element 0 and its triangles in the order 1, 0. The reversed order lets
        // the check on the first entry show that the indices were read and not just counted up.
        d.cells = {{.max = {1, 1, 0.5f}, .min = {0, 0, -0.5f}, .lists = {{0, {1, 0}}}}};
        const Bytes file = coltools::BuildCob(d, c.form);
        // The loader has no argument for the form, so this object must stay alive over the load
        // call. It is scoped to the loop body, which keeps one case's form out of the next.
        StreamForm stream(c.form == Form::Stream);
        COL_tdst_Cob* cob = COL_LoadCobFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(cob, nullptr);
        EXPECT_EQ(cob->uc_Kind, 5);
        EXPECT_EQ(cob->uc_Flags, c.flags);
        EXPECT_EQ(cob->uw_NbRefs, 0);
        const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->l_NbPoints, 4u);
        EXPECT_EQ(g->l_NbFaces, 2u);
        ASSERT_EQ(g->l_NbElements, 1u);
        EXPECT_EQ(g->dst_Element[0].uw_Reserved, 3);
        EXPECT_EQ(g->dst_Element[0].ul_MaterialId, 7u);
        // Triangle 1 runs (0,0), (1,1), (0,1), counter-clockwise seen from above, so its normal
        // points up along z.
        ExpectVec(g->dst_FaceNormal[1], 0, 0, 1);
        const COL_tdst_CobTriangle& t0 = g->dst_Element[0].dst_Triangle[0];
        EXPECT_EQ(t0.auw_Point[2], 2);
        // Where no neighbour section is read, the slot must hold the no-neighbour mark. A 0 there
        // would name triangle 0.
        EXPECT_EQ(t0.auw_Neighbour[1], c.neighbours ? 1 : 0xFFFF);
        // An assertion rather than an expectation, because the block below reads through the
        // pointer.
        ASSERT_EQ(g->pst_Cells != nullptr, c.cells);
        if (c.cells) {
            ASSERT_EQ(g->pst_Cells->l_NbCells, 1);
            const COL_tdst_Cell& cell = g->pst_Cells->dst_Cell[0];
            // The cell's corners lie in the file maximum first, so reading them in the order
            // minimum, maximum would swap these two checks.
            ExpectVec(cell.st_Min, 0, 0, -0.5f);
            ExpectVec(cell.st_Max, 1, 1, 0.5f);
            ASSERT_EQ(cell.l_NbLists, 1);
            EXPECT_EQ(cell.dst_List[0].uw_NbTriangles, 2);
            EXPECT_EQ(cell.dst_List[0].puw_Triangle[0], 1);
        }
        auto* events = static_cast<LineEvt_tdst_List*>(cob->pst_LineEvents);
        ASSERT_NE(events, nullptr);
        // The line events follow the optional sections, so a count of 1 also shows that the loader
        // skipped neither too much nor too little before them.
        EXPECT_EQ(events->ul_Count, 1u);
        COL_FreeCob(cob);
    }
}

TEST_F(CollisionFiles, ShapeCobsAndTheirMaterialLists) {
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<float> shape;
        uint32_t materials;
        // Whether the kind is accepted at all; list_flag is whether bit 0 of the loaded flags is
        // set. That bit follows from the material key: key 0 sets it, kNoKey does not.
        bool loads;
        bool list_flag;
    } cases[] = {
        {"box", 1, {1, 2, 3, -1, -2, -3}, 0x51, true, true},
        {"sphere", 2, {1, 2, 3, 4}, coltools::kNoKey, true, false},
        {"cylinder", 3, {1, 2, 3, 4, 5}, coltools::kNoKey, true, false},
        // Key 0 names no list, yet the cob says it has one.
        {"material key 0", 2, {0, 0, 0, 1}, 0, true, true},
        {"no kind 4", 4, {1, 2, 3, 4}, coltools::kNoKey, false, false},
        {"kind 9", 9, {}, coltools::kNoKey, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CobDesc d;
        d.kind = c.kind;
        d.flags = 0x10;
        d.materialId = 42;
        d.shape = c.shape;
        d.materialsKey = c.materials;
        const Bytes file = coltools::BuildCob(d);
        COL_tdst_Cob* cob = COL_LoadCobFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_EQ(cob != nullptr, c.loads);
        // A reference waits only for a real key of a cob that loaded. Key 0 queues nothing
        // although it sets the flag, so the two are checked separately.
        EXPECT_EQ(LOA_GetWaitingRefCount(), c.materials != coltools::kNoKey && c.materials != 0 && c.loads ? 1 : 0);
        // Emptied before the cob is freed, as a waiting reference would be stored into it later,
        // and so that the next case counts from 0.
        DropRefs();
        if (!cob) continue;
        // The 0x10 from the file is kept, and the loader adds bit 0 itself: 0x11 with a list, 0x10
        // without.
        EXPECT_EQ(cob->uc_Flags, 0x10 | (c.list_flag ? 1 : 0));
        EXPECT_EQ(cob->pst_GameMaterials, nullptr);
        const auto* shape = static_cast<const COL_tdst_CobShape*>(cob->p_Data);
        EXPECT_EQ(shape->ul_MaterialId, 42u);
        const auto* f = static_cast<const float*>(shape->p_Shape);
        // The shape's floats are kept in file order without conversion, so one loop serves box,
        // sphere and cylinder, with 6, 4 and 5 values.
        for (size_t i = 0; i < c.shape.size(); ++i) EXPECT_FLOAT_EQ(f[i], c.shape[i]) << i;
        COL_FreeCob(cob);
    }
}

TEST_F(CollisionFiles, DamagedCobsGiveNothing) {
    struct Case {
        // The lambdas capture nothing, so they convert to a plain function pointer. Each one
        // damages a fresh quad, and one fault cannot hide another.
        const char* what;
        void (*damage)(CobDesc&);
    } cases[] = {
        {"point index beyond the points", [](CobDesc& d) { d.elements[0].triangles[1][2] = 4; }},
        {"fewer normals than triangles",
         [](CobDesc& d) {
             // One normal for two triangles. The index checks are similar: each uses the first
             // value out of range, such as point 4 of 4, neighbour 2 of 2 triangles, element 1 of
             // 1.
             d.normals = {{0, 0, 1}};
         }},
        {"neighbour beyond the triangles", [](CobDesc& d) { (*d.neighbours)[0][0] = 2; }},
        {"point count beyond the file", [](CobDesc& d) { d.pointCountOverride = 1000; }},
        {"element count beyond the file", [](CobDesc& d) { d.elementCountOverride = 70000; }},
        {"triangle count beyond the file", [](CobDesc& d) { d.elements[0].triangleCountOverride = 60000; }},
        {"cell of an element beyond the elements",
         [](CobDesc& d) {
             // The cell section is read only when flag 0x08 is set; without it the bad element
             // index would never be looked at.
             d.flags = 0x08;
             d.cells = {{.lists = {{1, {0}}}}};
         }},
        {"cell triangle beyond its element",
         [](CobDesc& d) {
             d.flags = 0x08;
             d.cells = {{.lists = {{0, {2}}}}};
         }},
        {"cell count beyond the file",
         [](CobDesc& d) {
             d.flags = 0x08;
             // Times 16 this count is 2 to the power 32, which wraps to 0 in 32 bits. A size check
             // on such a product would let it through, so the count has to be compared without
             // overflow.
             d.cellCountOverride = 0x10000000;
         }},
        {"line events damaged", [](CobDesc& d) { d.lineEvents[0].kind = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CobDesc d = Quad();
        d.materialsKey = 0x51;  // queued, then withdrawn with the damage
        c.damage(d);
        const Bytes file = coltools::BuildCob(d);
        EXPECT_EQ(COL_LoadCobFromBuffer(file.data(), static_cast<uint32_t>(file.size())), nullptr);
        // The same damaged file one byte shorter must be refused too, whichever fault is met
        // first.
        EXPECT_EQ(COL_LoadCobFromBuffer(file.data(), static_cast<uint32_t>(file.size()) - 1), nullptr);
        // Resolving after the failed loads shows that nothing still points into the freed cobs.
        DropRefs();
    }
}

TEST_F(CollisionFiles, CobSetsOfBothLengths) {
    // The short file is a bare 4-byte key. Count 1 and mask 255 are then the loader's own
    // defaults; the 0 passed here as the mask does not reach the result.
    const Bytes single = coltools::BuildCobSet({0x61}, 0, true);
    ASSERT_EQ(single.size(), 4u);
    COL_tdst_CobSet* set = COL_LoadCobSetFromBuffer(single.data(), 4);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->uc_NbCobs, 1);
    EXPECT_EQ(set->uc_EnableMask, 255);
    EXPECT_EQ(set->uc_Byte2 | set->uc_Byte3, 0);
    EXPECT_EQ(LOA_GetWaitingRefCount(), 1);
    DropRefs();
    COL_DestroyCobSet(set);

    const Bytes three = coltools::BuildCobSet({0x61, coltools::kNoKey, 0x62}, 0x5);
    // Mask 0x5 has bits 0 and 2 set, matching the two slots that carry a key. The empty slot still
    // counts, so the set has 3 cobs but 2 waiting references.
    set = COL_LoadCobSetFromBuffer(three.data(), static_cast<uint32_t>(three.size()));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->uc_NbCobs, 3);
    EXPECT_EQ(set->uc_EnableMask, 0x5);
    EXPECT_EQ(LOA_GetWaitingRefCount(), 2);  // the -1 slot stays null
    DropRefs();
    COL_DestroyCobSet(set);

    // The count byte claims 4 or 9 cobs where three keys were given. Both are refused, and the
    // check after the loop shows that no reference stayed queued.
    for (uint8_t count : {uint8_t{4}, uint8_t{9}}) {
        const Bytes bad = coltools::BuildCobSet({0x61, 0x62, 0x63}, 255, false, count);
        EXPECT_EQ(COL_LoadCobSetFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), nullptr) << int{count};
    }
    EXPECT_EQ(LOA_GetWaitingRefCount(), 0);
}

// The data is the centre followed by the radius, so r comes back as f_Radius.
ZoneDesc Sphere(float r, uint8_t flags = 1) { return {.flags = flags, .shape = 2, .name = "Ball", .data = {0, 0, 1, r}}; }
// Maximum corner first, the order in which the file stores a box.
ZoneDesc Box() { return {.flags = 4, .shape = 1, .name = "Crate", .data = {1, 1, 1, -1, -1, -1}}; }
// The last value is the height, 2, which the definition test reads back.
ZoneDesc Cylinder() { return {.shape = 3, .name = "Post", .data = {0, 0, 0, 0.5f, 2}}; }

TEST_F(CollisionFiles, ZoneDefinitionsInBothForms) {
    for (Form form : {Form::File, Form::Stream}) {
        SCOPED_TRACE(form == Form::File ? "archive" : "stream");
        coltools::ZoneDefinitionDesc d;
        d.flags = 0x33;
        // Entry 0 leads to zone 2 and entry 5 to zone 0. Index 0 is a real zone, so an entry
        // without one must read 0xFF and not 0, as the check on entry 1 shows.
        d.zdeToZone[0] = 2;
        d.zdeToZone[5] = 0;
        // Shape 7 is not a known shape. The zone still counts, making 4, and gets a null p_Shape,
        // so users of a zone must test the pointer.
        d.zones = {Box(), Sphere(0.5f), Cylinder(), {.shape = 7, .name = "Odd"}};
        const Bytes file = coltools::BuildZoneDefinition(d, form);
        StreamForm stream(form == Form::Stream);
        COL_tdst_ZoneDefinition* def = COL_LoadZoneDefinitionFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->uc_NbZones, 4);
        EXPECT_EQ(def->uc_Flags, 0x33);
        EXPECT_EQ(def->puc_ZdeToZone[0], 2);
        EXPECT_EQ(def->puc_ZdeToZone[5], 0);
        EXPECT_EQ(def->puc_ZdeToZone[1], 0xFF);
        const auto* box = static_cast<const COL_tdst_Box*>(def->dst_Zone[0].p_Shape);
        ExpectVec(box->st_Max, 1, 1, 1);
        ExpectVec(box->st_Min, -1, -1, -1);
        EXPECT_FLOAT_EQ(static_cast<const COL_tdst_Sphere*>(def->dst_Zone[1].p_Shape)->f_Radius, 0.5f);
        EXPECT_FLOAT_EQ(static_cast<const COL_tdst_Cylinder*>(def->dst_Zone[2].p_Shape)->f_Height, 2.0f);
        EXPECT_EQ(def->dst_Zone[3].p_Shape, nullptr);
        COL_FreeZoneDefinition(def);
    }
    coltools::ZoneDefinitionDesc bad;
    bad.zones = {Box()};
    bad.zones[0].name = std::string(40, 'x');
    Bytes file = coltools::BuildZoneDefinition(bad);
    file.resize(file.size() - 30);  // the name runs past the end
    EXPECT_EQ(COL_LoadZoneDefinitionFromBuffer(file.data(), static_cast<uint32_t>(file.size())), nullptr);
    // Here the file is whole, but its count claims 3 zones where one is stored.
    bad.countOverride = 3;
    file = coltools::BuildZoneDefinition(bad);
    EXPECT_EQ(COL_LoadZoneDefinitionFromBuffer(file.data(), static_cast<uint32_t>(file.size())), nullptr);
}

TEST_F(CollisionFiles, ZoneSetsOfEveryLength) {
    // The full file, in both forms: own zones one byte longer than a
    // definition's in the archive form.
    for (Form form : {Form::File, Form::Stream}) {
        SCOPED_TRACE(form == Form::File ? "archive" : "stream");
        coltools::ZoneSetDesc d;
        d.definitionKey = 0x71;
        // Three slots and one own zone leave 3 - 1 = 2 shared ones. The first slot holds index 1,
        // which differs from the others and shows that slot values are read.
        d.slots = {1, 0, 0};
        d.ownZones = {Sphere(0.25f)};
        d.priority = 9;
        d.activeMask = 0x00F0;
        d.ownMask = 0x2;
        d.ignoreMask = 0x10;
        d.state = 0x44;
        d.scriptA = 1;
        d.scriptB = 2;
        const Bytes file = coltools::BuildZoneSet(d, form);
        StreamForm stream(form == Form::Stream);
        COL_tdst_ZoneSet* set = COL_LoadZoneSetFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->uc_NbZones, 3);
        EXPECT_EQ(set->uc_NbShared, 2);
        EXPECT_EQ(set->uc_NbOwn, 1);
        EXPECT_EQ(set->uc_Priority, 9);
        EXPECT_EQ(set->dpst_Slot[0].ul_Index, 1u);
        EXPECT_FLOAT_EQ(static_cast<const COL_tdst_Sphere*>(set->dst_OwnZone[0].p_Shape)->f_Radius, 0.25f);
        EXPECT_EQ(set->uw_ActiveMask, 0x00F0);
        EXPECT_EQ(set->uw_OwnMask, 0x2);
        EXPECT_EQ(set->uw_IgnoreMask, 0x10);
        EXPECT_EQ(set->uw_State, 0x44);
        EXPECT_EQ(set->uc_ScriptByteA + set->uc_ScriptByteB, 3);
        // Set for the full file; the shorter results below have 0 here.
        EXPECT_EQ(set->ul_WallNudge, 1u);
        // The one waiting reference is the zone definition's key, 0x71. It is dropped before the
        // set is destroyed, since it would be stored into the set.
        EXPECT_EQ(LOA_GetWaitingRefCount(), 1);
        DropRefs();
        COL_DestroyZoneSet(set);
    }
    // The short form names its definition only; counts that disagree keep
    // nothing after them.
    struct Case {
        const char* what;
        coltools::ZoneSetDesc d;
    } cases[] = {
        {"4 bytes", {.definitionKey = 0x71, .shortForm = true}},
        {"shared + own differs from the slots", {.definitionKey = 0x71, .slots = {0, 1}, .sharedOverride = 2,
                                                 .ownZones = {Sphere(1)}, .activeMask = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = coltools::BuildZoneSet(c.d);
        COL_tdst_ZoneSet* set = COL_LoadZoneSetFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        // Neither case counts as damage: the set is returned, with its definition still queued and
        // everything else at the defaults. In the second case shared 2 + own 1 = 3 does not match
        // the 2 slots.
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->uc_NbZones + set->uc_NbShared + set->uc_NbOwn, 0);
        EXPECT_EQ(set->dpst_Slot, nullptr);
        // The default mask. The second case has 3 in its file, so 0xFFFF shows that reading
        // stopped before the masks.
        EXPECT_EQ(set->uw_ActiveMask, 0xFFFF);
        EXPECT_EQ(set->ul_WallNudge, 0u);
        EXPECT_EQ(LOA_GetWaitingRefCount(), 1);
        DropRefs();
        COL_DestroyZoneSet(set);
    }
    // Cut short anywhere past the counts: damaged, its reference withdrawn.
    coltools::ZoneSetDesc d{.definitionKey = 0x71, .slots = {0, 1}, .ownZones = {Sphere(1)}};
    const Bytes file = coltools::BuildZoneSet(d);
    // Length 4 is left out on purpose of the list: it is the short form and would load. The last
    // value cuts a single byte off the end.
    for (uint32_t cut : {3u, 6u, 9u, 20u, static_cast<uint32_t>(file.size()) - 1}) {
        EXPECT_EQ(COL_LoadZoneSetFromBuffer(file.data(), cut), nullptr) << cut;
        // Withdrawn: resolving stores nothing into the freed set.
        DropRefs();
    }
}

TEST_F(CollisionFiles, GameMaterialListsAndTheirLookup) {
    // An even and an odd number of entries, so that a search by halving is tried with both kinds
    // of middle.
    for (uint32_t n : {10u, 11u}) {
        SCOPED_TRACE(n);
        std::vector<coltools::GameMaterialDesc> materials;
        for (uint32_t i = 0; i < n; ++i)
            materials.push_back({.id = 0x10000 + 3 * i, .flags = i, .valueA = 0.5f * i, .contactType = uint8_t(i)});
        // The ids rise in steps of 3 from 0x10000, leaving gaps between them, and lie above the
        // 16-bit range.
        const Bytes file = coltools::BuildGameMaterials(materials);
        COL_tdst_GameMaterialList* list = COL_LoadGameMaterialsFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ul_NbMaterials, n);
        EXPECT_EQ(list->ul_NbRefs, 0u);
        COL_tdst_Cob cob{};
        cob.uc_Kind = COL_C_Cob_Triangles;
        cob.pst_GameMaterials = list;
        COL_tdst_CobElement element{};
        // Every id is found, the smallest and the largest included.
        for (uint32_t i = 0; i < n; ++i) {
            element.ul_MaterialId = 0x10000 + 3 * i;
            COL_tdst_GameMaterial* m = COL_GetElementMaterial(&cob, &element);
            // Comparing addresses shows that the exact entry was found and that the list keeps the
            // file's order.
            ASSERT_EQ(m, &list->dst_Material[i]) << i;
            EXPECT_EQ(m->ul_Flags, i);
            // uw_Id holds the low 16 bits, so 0x10003 is stored there as 3. The lookup still has
            // to tell 0x10000 from 0, which the first missing id below checks.
            EXPECT_EQ(m->uw_Id, static_cast<uint16_t>(3 * i));
        }
        // One id below the smallest, one in the gap between 0x10000 and 0x10003, and one a step
        // past the largest. For n = 10 the largest is 0x1001B and the last one tried is 0x1001E.
        for (uint32_t missing : {0u, 0x10001u, 0x10000u + 3 * n}) {
            element.ul_MaterialId = missing;
            EXPECT_EQ(COL_GetElementMaterial(&cob, &element), nullptr) << missing;
        }
        // A triangle cob without element has no material; a shape cob its own.
        EXPECT_EQ(COL_GetElementMaterial(&cob, nullptr), nullptr);
        COL_tdst_CobShape shape{nullptr, 0x10003};
        cob.uc_Kind = COL_C_Cob_Box;
        cob.p_Data = &shape;
        // The id now comes from the shape: 0x10003 is 0x10000 + 3 * 1, so entry 1 is expected, and
        // the null element does not matter.
        EXPECT_EQ(COL_GetElementMaterial(&cob, nullptr), &list->dst_Material[1]);
        // Only the list came from the loader; the cob, element and shape are local variables and
        // must not be freed.
        COL_FreeGameMaterialList(list);
    }
    // One entry under a count of 2 makes the list run past the end of the file, so it is refused.
    const Bytes bad = coltools::BuildGameMaterials({{.id = 1}}, 2);
    EXPECT_EQ(COL_LoadGameMaterialsFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), nullptr);
}

}  // namespace
}  // namespace coltest
