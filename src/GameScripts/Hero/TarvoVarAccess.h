#pragma once
// Reaching the hero's variables from compiled code: a variable at its byte
// offset in the running instance's buffer (the offsets of TarvoLayout.h),
// an array's element past its header, and the variables of another model's
// instance at fixed offsets.

#include <cstdint>

#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace tarvo {

using aivars::Elem;
using aivars::Elem2;
using aivars::Var;

}  // namespace tarvo
