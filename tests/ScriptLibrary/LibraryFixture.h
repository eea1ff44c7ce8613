#pragma once
// Script-library tests: the object-function fixture's world and node runner,
// plus script arrays laid out in the current instance's variables (a
// dimension word, then the elements) and passed by reference.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ObjectFunctions/ObjectFixture.h"

namespace libtest {

using objtest::F;
using objtest::V;
using objtest::Vec;

class LibraryTest : public objtest::ObjectTest {
protected:
    // Writes a one-dimension array of 32-bit words at the variable offset
    // and returns the node text passing it by reference. Offsets up to 191
    // are free (object variables use 192 and up).
    std::string Array(uint32_t offset, const std::vector<uint32_t>& words) {
        const uint32_t n = static_cast<uint32_t>(words.size());
        EXPECT_LE(offset + 4 + 4 * n, 192u);
        std::memcpy(instance->pc_VarsBuffer + offset, &n, 4);
        if (n) std::memcpy(instance->pc_VarsBuffer + offset + 4, words.data(), 4 * n);
        return Ref("int", offset);
    }
    // The same for vectors, all zero.
    std::string VectorArray(uint32_t offset, uint32_t n) {
        EXPECT_LE(offset + 4 + 12 * n, 192u);
        std::memcpy(instance->pc_VarsBuffer + offset, &n, 4);
        std::memset(instance->pc_VarsBuffer + offset + 4, 0, 12 * n);
        return Ref("vector", offset);
    }
    static std::string Ref(const char* type, uint32_t offset) {
        return "const int 0\nvar1 " + std::string(type) + " " + std::to_string(offset) + "\n";
    }
    // Element i of the array at the offset.
    uint32_t Element(uint32_t offset, uint32_t i) const {
        uint32_t w;
        std::memcpy(&w, instance->pc_VarsBuffer + offset + 4 + 4 * i, 4);
        return w;
    }
    MATH_tdst_Vector VectorElement(uint32_t offset, uint32_t i) const {
        MATH_tdst_Vector v;
        std::memcpy(&v, instance->pc_VarsBuffer + offset + 4 + 12 * i, sizeof v);
        return v;
    }
    static uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }
    static std::string Int(int32_t v) { return "const int " + std::to_string(v) + "\n"; }
    static std::string Float(float v) { return "const float " + F(v) + "\n"; }
    // Runs the text on the fixture's own object and returns the int result.
    int32_t RunInt(const std::string& text) {
        Run(object, text);
        return objtest::TopInt();
    }
};

}  // namespace libtest
