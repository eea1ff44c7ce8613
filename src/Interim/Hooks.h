#pragma once
// Interim stand-ins for the script menu manager as the engine loop and the
// world code call it; the menus' issue replaces them.

void ScriptMenuManager_Create();
void ScriptMenuManager_Destroy();
void ScriptMenuManager_Update();
