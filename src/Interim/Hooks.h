#pragma once
// Interim stand-ins for the menu system, the front end's manager and the
// script menu manager as the engine loop, the shell and the world code call
// them; the menus' issue replaces them.

void PCMenuManager_Create();
void PCMenuManager_Init();
void PCMenuManager_Destroy();
bool PCMenuManager_Exists();
bool PCMenuManager_HasPendingTextures();
void PCMenuManager_ReleaseTextures();
void ScriptMenuManager_Create();
void ScriptMenuManager_Destroy();
void ScriptMenuManager_Update();
