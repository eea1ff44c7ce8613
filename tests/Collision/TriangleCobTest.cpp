// Triangle cobs: neighbours, cells, the triangle-box test, cobs made from
// meshes and the cob limit.
#include "CollisionFixture.h"

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "MeshWriter.h"
#include "fixtures/MeshFiles.h"

namespace coltest {
namespace {

using Tri = std::array<uint16_t, 3>;

// A triangle cob in memory: points and one triangle list per element.
COL_tdst_Cob* MakeCob(const std::vector<MATH_tdst_Vector>& points, const std::vector<std::vector<Tri>>& elements) {
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_Cob_Triangles;
    auto* g = OBJ_New<COL_tdst_CobGeometry>();
    cob->p_Data = g;
    g->l_NbPoints = static_cast<uint32_t>(points.size());
    // The points are copied because callers pass vectors and braced lists that die before the cob
    // does.
    g->dst_Point = OBJ_Duplicate(points.data(), points.size());
    g->l_NbElements = static_cast<uint32_t>(elements.size());
    g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(elements.size());
    for (size_t e = 0; e < elements.size(); ++e) {
        COL_tdst_CobElement& el = g->dst_Element[e];
        el.uw_NbTriangles = static_cast<uint16_t>(elements[e].size());
        // An empty element keeps its place in the element array with a count of zero. It gets no
        // triangle array and adds nothing to the face count.
        if (elements[e].empty()) continue;
        el.dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(elements[e].size());
        for (size_t t = 0; t < elements[e].size(); ++t) {
            // Indices refer to the cob's single point array, not to points of their own element,
            // so triangles in different elements can share vertices.
            for (int k = 0; k < 3; ++k) el.dst_Triangle[t].auw_Point[k] = elements[e][t][k];
        }
        g->l_NbFaces += el.uw_NbTriangles;
    }
    // Sized only once the loop has summed l_NbFaces over all elements: lists of 4 and 3 triangles
    // need 7 normals. The normals are not computed here.
    g->dst_FaceNormal = OBJ_NewArray<MATH_tdst_Vector>(g->l_NbFaces);
    return cob;
}

// An object with a cob set holding the cob.
OBJ_tdst_GameObject* Holder(COL_tdst_Cob* cob) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
    COL_tdst_CobSet* set = COL_CreateCobSet(o);
    set->uc_NbCobs = 1;
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
    set->dpst_Cob[0] = cob;
    // Counts the hold of the set's one slot by hand, as the set was filled without COL_CreateCob.
    // Removing the object then releases the cob, so callers must not free it themselves.
    cob->uw_NbRefs = 1;
    return o;
}

// n separate triangles in a row along x, spanning `length` units.
COL_tdst_Cob* Strip(uint32_t n, float length) {
    std::vector<MATH_tdst_Vector> pts;
    std::vector<Tri> tris;
    // Each triangle fills 90% of its step, leaving a gap so that no two touch. With 75 over 10
    // units the step is about 0.133 and the last point lies near x = 9.987, just short of the full
    // length.
    const float step = length / static_cast<float>(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float x = step * static_cast<float>(i);
        // Every triangle brings three new points, so 16-bit indices hold for n up to 21845. Beyond
        // that b + 2 would wrap and name points at the start.
        const auto b = static_cast<uint16_t>(pts.size());
        pts.push_back({x, 0, 0});
        pts.push_back({x + step * 0.9f, 0, 0});
        pts.push_back({x, 0.5f, 0});
        tris.push_back({b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)});
    }
    return MakeCob(pts, {tris});
}

using TriangleCobs = CollisionTest;

TEST_F(TriangleCobs, NeighboursShareTwoVerticesAndTheWalkStopsWhenAllAreFound) {
    // All points coincide on purpose: only shared indices can make neighbours, and a match by
    // position would pair every triangle with every other.
    const std::vector<MATH_tdst_Vector> pts(10, MATH_tdst_Vector{0, 0, 0});
    // Triangles are numbered through both elements, 0 to 3 and then 4 to 6. For triangle 0 the
    // walk sets edge 0-1 to 2 and then 3, edge 1-2 to 4 and edge 2-0 to 5, which fills all three
    // slots. The shared edge may run in either direction: triangle 2 has it as 1-0.
    COL_tdst_Cob* cob = MakeCob(pts, {{{0, 1, 2}, {2, 3, 4}, {1, 0, 5}, {0, 6, 1}},
                                      {{1, 2, 7}, {2, 0, 8}, {0, 1, 9}}});
    COL_PrepareCobElements(cob);
    const COL_tdst_CobElement* el = COL_pst_Geometry(cob)->dst_Element;
    const COL_tdst_CobTriangle& t0 = el[0].dst_Triangle[0];
    EXPECT_EQ(t0.auw_Neighbour[0], 3);  // edge 0-1: triangle 2, then 3 overwrites; 6 comes after the stop
    EXPECT_EQ(t0.auw_Neighbour[1], 5);  // edge 2-0, in the second element
    EXPECT_EQ(t0.auw_Neighbour[2], 4);  // edge 1-2
    // One shared vertex is no neighbour.
    for (uint16_t n : el[0].dst_Triangle[1].auw_Neighbour) EXPECT_EQ(n, 0xFFFF);
    // Triangle 6 finds triangle 0 first, then 2 and 3 overwrite on its edge 0-1.
    EXPECT_EQ(el[1].dst_Triangle[2].auw_Neighbour[0], 3);
    // No cob set holds this cob, so it is freed directly and not through an object.
    COL_FreeCob(cob);
}

TEST_F(TriangleCobs, CellsNeedEnoughTrianglesAndExtent) {
    // The first two cases differ only in count and bracket the least number of triangles, 75. The
    // third keeps that count but is too short, which shows that both conditions must hold.
    struct Case {
        uint32_t triangles;
        float length;
        bool cells;
    } cases[] = {{74, 10, false}, {75, 10, true}, {75, 1.9f, false}, {200, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        SCOPED_TRACE(c.length);
        COL_tdst_Cob* cob = Strip(c.triangles, c.length);
        cob->uc_Flags = COL_C_CobFlag_Cells;  // cleared when no cells come
        OBJ_tdst_GameObject* o = Holder(cob);
        COL_BuildCobCells(o, 0, 0);  // the mesh loader's mode does nothing
        EXPECT_EQ(COL_pst_Geometry(cob)->pst_Cells, nullptr);
        COL_BuildCobCells(o, 1, 0);
        const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        EXPECT_EQ(g->pst_Cells != nullptr, c.cells);
        EXPECT_EQ((cob->uc_Flags & COL_C_CobFlag_Cells) != 0, c.cells);
        if (g->pst_Cells) {
            // No empty list, no cell without lists, every box inside the
            // points' box, and every triangle in some cell.
            std::vector<bool> seen(c.triangles);
            for (int32_t i = 0; i < g->pst_Cells->l_NbCells; ++i) {
                const COL_tdst_Cell& cell = g->pst_Cells->dst_Cell[i];
                EXPECT_GT(cell.l_NbLists, 0);
                for (int32_t l = 0; l < cell.l_NbLists; ++l) {
                    EXPECT_GT(cell.dst_List[l].uw_NbTriangles, 0);
                    // The strip has a single element, so a triangle's index in a list is also its
                    // number in the cob and needs no offset. Marks are used and not a count,
                    // because a triangle touching several cells is listed in each of them.
                    for (uint32_t t = 0; t < cell.dst_List[l].uw_NbTriangles; ++t) seen[cell.dst_List[l].puw_Triangle[t]] = true;
                }
                EXPECT_GE(cell.st_Min.x, 0.0f);
                EXPECT_LE(cell.st_Max.x, c.length);
                EXPECT_GE(cell.st_Min.y, 0.0f);
                EXPECT_LE(cell.st_Max.y, 0.5f);
            }
            for (uint32_t t = 0; t < c.triangles; ++t) EXPECT_TRUE(seen[t]) << t;
            // More than one cell shows that the first box was really split, not just wrapped
            // around the whole strip.
            EXPECT_GT(g->pst_Cells->l_NbCells, 1);
        }
        OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(TriangleCobs, CellsSplitByTheirShape) {
    // Each split axis doubles the children: x alone gives 2, x and y (mask 3) give 4, all three
    // (mask 7) give 8. A cube of 1.9 units is too small to split on any axis.
    struct Case {
        MATH_tdst_Vector size;
        int children;
        int split_axes;  // bit 0 x, 1 y, 2 z
    } cases[] = {
        {{1.9f, 1.9f, 1.9f}, 0, 0}, {{3, 1, 1}, 2, 1}, {{4, 4, 4}, 8, 7}, {{4, 4, 1}, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << "x" << c.size.z);
        // The edge from point 0 to point 1 is the cell's diagonal, and its midpoint is the centre
        // of the cell. All children meet at that centre, so each one touches the triangle and none
        // can come out empty.
        COL_tdst_Cob* cob = MakeCob({{0, 0, 0}, {c.size.x, c.size.y, c.size.z}, {0, c.size.y, 0}}, {{{0, 1, 2}}});
        COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
        g->pst_Cells = OBJ_New<COL_tdst_CellSet>();
        g->pst_Cells->l_NbCells = 2;
        // The array is full from the start. A split into 8 leaves 9 cells, counting the one that
        // follows, so the call has to make room. Cells are therefore read through g->pst_Cells
        // again afterwards, never through a reference taken earlier.
        g->pst_Cells->l_Capacity = 2;
        g->pst_Cells->dst_Cell = OBJ_NewArray<COL_tdst_Cell>(2);
        g->pst_Cells->dst_Cell[0] = {{0, 0, 0}, c.size, 1, OBJ_NewArray<COL_tdst_CellList>(1)};
        // The list names one triangle, and its index is the zero of the fresh array, the cob's
        // only triangle.
        g->pst_Cells->dst_Cell[0].dst_List[0] = {0, 1, OBJ_NewArray<uint16_t>(1)};
        g->pst_Cells->dst_Cell[1] = {{7, 7, 7}, {8, 8, 8}, 0, nullptr};  // follows the children
        // The result is 1 when the cell was split and 0 when it was left whole. In the second case
        // cell 0 itself remains, hence a count of 1 below.
        EXPECT_EQ(COL_BuildCellFaceLists(g, 0, COL_C_AutoPattern, 1), c.children ? 1 : 0);
        const int count = c.children ? c.children : 1;
        ASSERT_EQ(g->pst_Cells->l_NbCells, count + 1);
        // The children take the place of cell 0 and later cells move up behind them: with 8
        // children the marker cell goes from index 1 to index 8.
        EXPECT_FLOAT_EQ(g->pst_Cells->dst_Cell[count].st_Min.x, 7.0f);
        if (c.children) {
            // Child 0 takes the upper half of every split axis; the last child the lower.
            const COL_tdst_Cell& first = g->pst_Cells->dst_Cell[0];
            const COL_tdst_Cell& last = g->pst_Cells->dst_Cell[count - 1];
            const float size[3] = {c.size.x, c.size.y, c.size.z};
            const float fmin[3] = {first.st_Min.x, first.st_Min.y, first.st_Min.z};
            const float lmax[3] = {last.st_Max.x, last.st_Max.y, last.st_Max.z};
            for (int a = 0; a < 3; ++a) {
                // On an axis that is not split, a child spans the whole cell. For 3 x 1 x 1, child
                // 0 starts at x = 1.5 and the last child ends there, while both run from 0 to 1 in
                // y and z.
                const bool split = c.split_axes & (1 << a);
                EXPECT_FLOAT_EQ(fmin[a], split ? size[a] / 2 : 0.0f) << a;
                EXPECT_FLOAT_EQ(lmax[a], split ? size[a] / 2 : size[a]) << a;
            }
        }
        COL_FreeCob(cob);
    }
}

TEST_F(TriangleCobs, ATriangleOnACellFaceIsListedOnBothSides) {
    // The triangle lies in the plane x = 2 that halves the 4 x 1 x 1 cell.
    COL_tdst_Cob* cob = MakeCob({{2, 0.2f, 0.2f}, {2, 0.8f, 0.2f}, {2, 0.5f, 0.8f}}, {{{0, 1, 2}}});
    COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    g->pst_Cells = OBJ_New<COL_tdst_CellSet>();
    g->pst_Cells->l_NbCells = 1;
    g->pst_Cells->l_Capacity = 1;
    g->pst_Cells->dst_Cell = OBJ_NewArray<COL_tdst_Cell>(1);
    g->pst_Cells->dst_Cell[0] = {{0, 0, 0}, {4, 1, 1}, 1, OBJ_NewArray<COL_tdst_CellList>(1)};
    g->pst_Cells->dst_Cell[0].dst_List[0] = {0, 1, OBJ_NewArray<uint16_t>(1)};
    // The pattern is given outright as 4, which halves this cell along x, and is not left to
    // COL_C_AutoPattern.
    ASSERT_EQ(COL_BuildCellFaceLists(g, 0, 4, 1), 1);
    ASSERT_EQ(g->pst_Cells->l_NbCells, 2);
    // Both halves, x from 0 to 2 and from 2 to 4, include their boundary. With a strict comparison
    // the triangle would be in neither cell and a query could miss it.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(g->pst_Cells->dst_Cell[i].dst_List[0].uw_NbTriangles, 1) << i;
    COL_FreeCob(cob);
}

TEST_F(TriangleCobs, TriangleAgainstBox) {
    const MATH_tdst_Vector mn{0, 0, 0}, mx{1, 1, 1};
    // In the diagonal case the edge from (10, -10) to (0, 10) is at x = 4.75 when y = 0.5, and the
    // other edges are as far off. Testing vertices and edges alone would report no contact,
    // although the plane z = 0.5 cuts the box inside the triangle.
    struct Case {
        const char* what;
        MATH_tdst_Vector p, q, r;
        int touches;
    } cases[] = {
        {"a vertex inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, {5, 6, 5}, 1},
        {"a vertex on the boundary", {1, 1, 1}, {2, 2, 2}, {2, 3, 2}, 1},
        {"all beyond one face", {2, 0, 0}, {3, 1, 0}, {2, 1, 1}, 0},
        {"an edge through a face", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {-1, 3, 0.5f}, 1},
        {"beyond an edge bevel", {1.6f, 1.6f, -5}, {1.6f, 1.6f, 5}, {3, 1.2f, 0}, 0},
        {"beyond a corner bevel", {1.7f, 1.7f, 1.2f}, {1.2f, 1.7f, 1.7f}, {1.7f, 1.2f, 1.7f}, 0},
        // A large triangle whose plane cuts the box while every edge misses it.
        {"the plane through a diagonal only", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, 1},
        {"close but outside", {1.01f, -1, -1}, {1.01f, 2, -1}, {1.01f, 0.5f, 3}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(INT_TriangleBoxClassify(&c.p, &c.q, &c.r, &mn, &mx), c.touches) << c.what;
        // The vertex order does not matter.
        EXPECT_EQ(INT_TriangleBoxClassify(&c.r, &c.p, &c.q, &mn, &mx), c.touches) << c.what;
    }
}

TEST_F(TriangleCobs, CobsFromMeshesKeepTheElementsAndGiveDegenerateTrianglesNoNormal) {
    meshtools::MeshDesc d;
    d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    d.elements.resize(2);
    d.elements[0].material = 5;
    d.elements[0].triangles = {{{0, 1, 2}, {0, 1, 2}, 0}};
    d.elements[1].material = 6;
    d.elements[1].triangles = {{{0, 1, 3}, {0, 1, 3}, 0}};  // three points on a line
    d.uvs.assign(4, {0, 0});
    MeshRecord* mesh = testsupport::LoadTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, 2);
    // The test mesh gives one triangle per element; make the second degenerate.
    mesh->dst_Element[1].dst_Triangle[0].auw_Index[0] = 0;
    mesh->dst_Element[1].dst_Triangle[0].auw_Index[1] = 1;
    mesh->dst_Element[1].dst_Triangle[0].auw_Index[2] = 3;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
    COL_CreateCobSet(o);
    COL_tdst_Cob* cob = COL_CreateCob(o, COL_C_Cob_Triangles, mesh, nullptr);
    ASSERT_NE(cob, nullptr);
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    ASSERT_EQ(g->l_NbElements, 2u);
    EXPECT_EQ(g->l_NbFaces, 2u);
    EXPECT_EQ(g->dst_Element[1].ul_MaterialId, 1u);
    EXPECT_EQ(g->dst_Element[0].uw_Reserved, 0);
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1). In the second triangle
    // they are (1, 0, 0) and (2, 0, 0), whose product has no length to divide by, so its normal
    // stays zero.
    ExpectVec(g->dst_FaceNormal[0], 0, 0, 1);
    ExpectVec(g->dst_FaceNormal[1], 0, 0, 0);
    // The two triangles share the edge 0-1.
    EXPECT_EQ(g->dst_Element[0].dst_Triangle[0].auw_Neighbour[0], 1);
    // A cob without a usable mesh is not added.
    EXPECT_EQ(COL_CreateCob(o, COL_C_Cob_Triangles, nullptr, nullptr), nullptr);
    // The failed call used up no slot: the set still counts just the first cob.
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet->uc_NbCobs, 1);
    // Rest points are made once.
    COL_CobAllocPoints(cob);
    MATH_tdst_Vector* rest = g->dst_RestPoint;
    ASSERT_NE(rest, nullptr);
    // Moving a current point exposes a second copy. The pointer check catches a new array, and the
    // value check, 1 and not 9, catches a refill of the old one.
    g->dst_Point[1].x = 9;
    COL_CobAllocPoints(cob);
    EXPECT_EQ(g->dst_RestPoint, rest);
    EXPECT_FLOAT_EQ(rest[1].x, 1.0f);
    OBJ_GameObject_Remove(o, 0);
    // The mesh is released separately, since removing the object frees the cob made from it but
    // not the mesh.
    GOBJ_CallRelease(&mesh->st_Header);
}

TEST_F(TriangleCobs, SphereCobsTakeTheirModel) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
    COL_CreateCobSet(o);
    // For a sphere the third argument is a model cob, not a mesh, and may be null. A triangle cob
    // without its mesh is refused.
    COL_tdst_Cob* plain = COL_CreateCob(o, COL_C_Cob_Sphere, nullptr, nullptr);
    const MATH_tdst_Vector at{1, 2, 3};
    // Flags and radius are changed before the second cob is made, so that values found in the copy
    // can only come from the model.
    plain->uc_Flags = 0x14;
    static_cast<COL_tdst_Sphere*>(static_cast<COL_tdst_CobShape*>(plain->p_Data)->p_Shape)->f_Radius = 2.5f;
    // The position passed here sets the centre of the copy, while radius and flags follow the
    // model.
    COL_tdst_Cob* copy = COL_CreateCob(o, COL_C_Cob_Sphere, plain, &at);
    const auto* s = static_cast<COL_tdst_Sphere*>(static_cast<COL_tdst_CobShape*>(copy->p_Data)->p_Shape);
    EXPECT_FLOAT_EQ(s->f_Radius, 2.5f);
    ExpectVec(s->st_Centre, 1, 2, 3);
    EXPECT_EQ(copy->uc_Flags, 0x14);
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet->uc_NbCobs, 2);
    OBJ_GameObject_Remove(o, 0);
}

using TriangleCobsDeathTest = CollisionTest;

TEST_F(TriangleCobsDeathTest, TheNinthCobEndsTheProgram) {
    // The block runs in a child process, so the exit does not stop the other tests and the object
    // needs no removal. Eight cobs fit; the call with i = 8 prints the message and exits.
    EXPECT_EXIT(
        {
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2100);
            COL_CreateCobSet(o);
            for (int i = 0; i < 9; ++i) COL_CreateCob(o, COL_C_Cob_Sphere, nullptr, nullptr);
        },
        testing::ExitedWithCode(255), "Sorry, Max number of Cobs reached");
}

}  // namespace
}  // namespace coltest
