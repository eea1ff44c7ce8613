// Every test of this program runs after the engine's maths start-up, as the
// engine's own code does.

#include <gtest/gtest.h>

#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

namespace {
class MathsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { MATH_InitModule(); }
};
::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new MathsEnvironment);
}  // namespace
