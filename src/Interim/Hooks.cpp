/*
 * Traces each script menu update under its own name and does nothing else.
 */
#include "Interim/Hooks.h"

#include <memory>

#include "Interim/Trace.h"
#include "Platform/Kernel/Kernel.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ menus
void ScriptMenuManager_Update() { HOOK(ScriptMenuManager_Update); }
