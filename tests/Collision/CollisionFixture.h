#pragma once
// Collision and grid tests: files are built with the collision writers and
// read by the loaders from memory, or packed into an archive with the game
// objects that name them and loaded as a world loads them.

#include <gtest/gtest.h>

#include <vector>

#include "CollisionWriter.h"
#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Modifiers/ModifiersFixture.h"
#include "Worlds/WorldsFixture.h"

namespace coltest {

using Bytes = std::vector<uint8_t>;
using coltools::Form;
using coltools::Vec3;
using mdftest::StreamForm;

class CollisionTest : public worldtest::WorldsTest {
protected:
    // Drops the references a loader queued without resolving them.
    static void DropRefs() {
        LOA_WithdrawRefsAfter(0);
        LOA_Resolve();
    }
};

inline void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace coltest
