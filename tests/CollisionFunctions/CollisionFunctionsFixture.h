#pragma once
// Collision script functions over the real collision engine: zone sets, zone
// definitions, cobs, cob sets and game-material lists are built with the
// collision writers, read by the engine's loaders from memory and tied to
// objects of the current world as the world load ties them.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "CollisionWriter.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace colfn {

using coltools::CobDesc;
using coltools::GameMaterialDesc;
using coltools::ZoneDefinitionDesc;
using coltools::ZoneDesc;
using coltools::ZoneSetDesc;
using objtest::F;
using objtest::Vec;
using V = MATH_tdst_Vector;

// Keys the files name each other by; the fixture ties them itself.
constexpr uint32_t kDefinitionKey = 0x3E000001;
constexpr uint32_t kMaterialsKey = 0x3E000002;
constexpr uint32_t kCobKey = 0x3E000003;

constexpr uint32_t kCrossable = 0x1000000;

inline void ExpectVec(const V& v, float x, float y, float z, const std::string& what = "") {
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// A box zone's data (maximum corner, then minimum corner).
inline std::vector<float> BoxData(V min, V max) { return {max.x, max.y, max.z, min.x, min.y, min.z}; }
inline std::vector<float> SphereData(V c, float r) { return {c.x, c.y, c.z, r}; }

// A square wall in the object's plane x = 0, of half size s, facing -x, of
// one element of the material id.
inline CobDesc Wall(float s, uint32_t material) {
    CobDesc d;
    d.kind = 5;
    d.materialsKey = kMaterialsKey;
    d.points = {{0, -s, -s}, {0, s, -s}, {0, s, s}, {0, -s, s}};
    d.elements = {{.materialId = material, .triangles = {{0, 2, 1}, {0, 3, 2}}}};
    return d;
}

// A box cob of half size s around the object's position.
inline CobDesc BoxCob(float s) {
    CobDesc d;
    d.kind = 1;
    d.shape = {s, s, s, -s, -s, -s};
    return d;
}

class CollisionFunctions : public libtest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        world->st_RayResult = {};
        world->ul_NbReports = 0;
        world->ul_NbPassThrough = 0;
    }
    void TearDown() override {
        for (COL_tdst_GameMaterialList* l : lists_) COL_FreeGameMaterialList(l);
        LibraryTest::TearDown();
    }

    // A record read by its loader from the writer's bytes; the references it
    // queued are dropped (the caller ties them).
    template <typename T>
    static T* Load(const coltools::Bytes& bytes, T* (*loader)(const uint8_t*, uint32_t)) {
        T* r = loader(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(r, nullptr);
        LOA_WithdrawRefsAfter(0);
        LOA_Resolve();
        return r;
    }

    // A game-material list of the test's own (reports point into it).
    COL_tdst_GameMaterialList* Materials(const std::vector<GameMaterialDesc>& materials) {
        COL_tdst_GameMaterialList* l = Load(coltools::BuildGameMaterials(materials), COL_LoadGameMaterialsFromBuffer);
        lists_.push_back(l);
        return l;
    }

    // An object of the world at the position with a box volume (relative to
    // the position), zones and cobs, resolved as a world load resolves them.
    struct Collision {
        const ZoneDefinitionDesc* zones = nullptr;
        ZoneSetDesc set{};
        std::vector<CobDesc> cobs{};
        std::vector<GameMaterialDesc> materials{};
        uint8_t enable = 255;
        V lo{-1, -1, -1}, hi{1, 1, 1};
        uint32_t identity = 0;
    };
    OBJ_tdst_GameObject* Object(V at, const Collision& c) {
        uint32_t identity = objtest::kBase | objtest::kExt | c.identity;
        if (c.zones) identity |= OBJ_C_IdentityFlag_ZDE;
        if (!c.cobs.empty()) identity |= OBJ_C_IdentityFlag_ColMap;
        OBJ_tdst_GameObject* o = Make(identity, at);
        const float box[6] = {c.lo.x, c.lo.y, c.lo.z, c.hi.x, c.hi.y, c.hi.z};
        std::memcpy(o->pst_BV, box, sizeof box);
        std::memcpy(o->pst_BV + 6, box, sizeof box);
        COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
        if (c.zones) {
            COL_tdst_ZoneDefinition* def = Load(coltools::BuildZoneDefinition(*c.zones),
                                                COL_LoadZoneDefinitionFromBuffer);
            ZoneSetDesc s = c.set;
            s.definitionKey = kDefinitionKey;
            COL_tdst_ZoneSet* set = Load(coltools::BuildZoneSet(s), COL_LoadZoneSetFromBuffer);
            set->pst_Definition = def;
            ++def->uw_NbRefs;  // a set counts the definition it holds
            col->pst_ZoneSet = set;
        }
        if (!c.cobs.empty()) {
            COL_tdst_GameMaterialList* list =
                c.materials.empty() ? nullptr
                                    : Load(coltools::BuildGameMaterials(c.materials), COL_LoadGameMaterialsFromBuffer);
            std::vector<uint32_t> keys(c.cobs.size(), kCobKey);
            COL_tdst_CobSet* set = Load(coltools::BuildCobSet(keys, c.enable), COL_LoadCobSetFromBuffer);
            for (size_t i = 0; i < c.cobs.size(); ++i) {
                COL_tdst_Cob* cob = Load(coltools::BuildCob(c.cobs[i]), COL_LoadCobFromBuffer);
                cob->pst_GameMaterials = list;
                if (list) cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
                set->dpst_Cob[i] = cob;
            }
            col->pst_CobSet = set;
            o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        }
        COL_CreateObjectCobs(o);
        return o;
    }

    COL_tdst_ZoneSet* ZoneSetOf(OBJ_tdst_GameObject* o) { return OBJ_pst_GetCollision(o)->pst_ZoneSet; }
    COL_tdst_CobSet* CobSetOf(OBJ_tdst_GameObject* o) { return OBJ_pst_GetCollision(o)->pst_CobSet; }

    // Runs the text with the target made the target of its last function
    // (a variable read among the arguments takes the target for itself)
    // unless the text sets it.
    void RunOn(OBJ_tdst_GameObject* target, const std::string& text) {
        const size_t last = text.rfind("func ");
        const bool dotted = text.find("kw dot\n") != std::string::npos;
        if (last == std::string::npos || dotted)
            Run(target, text);
        else
            Run(target, text.substr(0, last) + Dot(target) + text.substr(last));
    }
    int32_t IntOn(OBJ_tdst_GameObject* target, const std::string& text) {
        RunOn(target, text);
        return objtest::TopInt();
    }
    float FloatOn(OBJ_tdst_GameObject* target, const std::string& text) {
        RunOn(target, text);
        return objtest::TopFloat();
    }
    V VectorOn(OBJ_tdst_GameObject* target, const std::string& text) {
        RunOn(target, text);
        return TopVector();
    }
    OBJ_tdst_GameObject* ObjectOn(OBJ_tdst_GameObject* target, const std::string& text) {
        RunOn(target, text);
        return static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(static_cast<uint32_t>(objtest::TopInt())));
    }
    static std::string Func(int id) { return "func " + std::to_string(id) + "\n"; }
    // An int variable of the instance at the offset (below 192), passed by reference.
    std::string IntRef(uint32_t offset, int32_t value) {
        std::memcpy(instance->pc_VarsBuffer + offset, &value, 4);
        return "var int " + std::to_string(offset) + "\n";
    }
    V VectorVar(uint32_t offset) const {
        V v;
        std::memcpy(&v, instance->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t IntVar(uint32_t offset) const {
        int32_t v;
        std::memcpy(&v, instance->pc_VarsBuffer + offset, 4);
        return v;
    }

    std::vector<COL_tdst_GameMaterialList*> lists_;
};

}  // namespace colfn
