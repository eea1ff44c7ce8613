#pragma once
// Interim stand-ins for subsystems that are not built yet. Each hook is named
// after the neighbour operation it stands for and does the least that lets the
// calling sequence run; the issue that builds the neighbour replaces it.
// Hooks record their calls here so that call orders can be checked.

#include <string>
#include <vector>

void Interim_Trace(const char* name);
// Called with every hook's name, traced or not (tests watch calls with it:
// which thread makes them, or what happens at a given pass).
extern void (*Interim_gpfn_TraceObserver)(const char* name);
void Interim_TraceEnable(bool on);
std::vector<std::string>& Interim_TraceLog();
