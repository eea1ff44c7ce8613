/*
 * Defines no functions or data: besides its includes it has one macro, which hands the spelling of
 * a hook's name to the trace.
 */
#include "Interim/UniverseHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ recorder

// ------------------------------------------------ collision, dynamics, grids

// ------------------------------------------------ graphics

// ------------------------------------------------ sound

// ------------------------------------------------ menus
