#pragma once
// The shared recorder of the stand-ins for other models' procedures that
// compiled code calls before those models exist. Each stand-in is named
// after the procedure it stands for (VCR_Manager_fn_StartRewind for
// VCR_Manager->fn_StartRewind), keeps the procedure's arguments, records the
// call with its values, and answers what a test set for it, or its safe
// default ("nothing done": 0) when nothing was set. The family files
// (<Family>Hooks.h) hold the stand-ins; the issue that builds a model
// deletes its family's stand-ins. Main thread only, like compiled code.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct OBJ_tdst_GameObject;

// One recorded call: the stand-in's name and the values it was given, in
// order (out pointers left out). An object is recorded as its engine address
// (0 for none), a vector as its three components.
struct Interim_tdst_StandInCall {
    std::string name;
    std::vector<double> args;
};

// Helpers stand-ins build their records with.
double Interim_StandInObject(const OBJ_tdst_GameObject* o);
void Interim_StandInRecord(const char* name, std::initializer_list<double> args);

// Every call since the last reset, in order; past this many the older half is
// forgotten (tests reset long before).
constexpr size_t Interim_C_StandInCallsKept = 65536;
// Every call since the last reset, in order.
const std::vector<Interim_tdst_StandInCall>& Interim_StandInCalls();
// The argument lists of the calls of one stand-in, in order.
std::vector<std::vector<double>> Interim_StandInCallsOf(std::string_view name);

// The values a stand-in answers through its out arguments, in their order
// (an object as its engine address). Set until the next set or reset.
void Interim_StandInSetAnswer(std::string_view name, std::vector<double> values);
// Answer `index` of the stand-in, or `fallback` when none was set.
double Interim_StandInAnswer(std::string_view name, size_t index, double fallback = 0.0);
int32_t Interim_StandInAnswerInt(std::string_view name, size_t index, int32_t fallback = 0);
float Interim_StandInAnswerFloat(std::string_view name, size_t index, float fallback = 0.0f);
OBJ_tdst_GameObject* Interim_StandInAnswerObject(std::string_view name, size_t index);

// Answers that differ by the object a stand-in is asked about (a
// status per actor). Set for one object; the answer for that object, else
// the stand-in's plain answer, else `fallback`.
void Interim_StandInSetAnswerFor(std::string_view name, const OBJ_tdst_GameObject* o, std::vector<double> values);
int32_t Interim_StandInAnswerIntFor(std::string_view name, const OBJ_tdst_GameObject* o, size_t index,
                                    int32_t fallback = 0);

// Forgets every call and every answer (each test starts with it).
void Interim_StandInReset();
