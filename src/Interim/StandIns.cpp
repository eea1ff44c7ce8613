#include "Interim/StandIns.h"

#include <map>

#include "Interim/Trace.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

std::vector<Interim_tdst_StandInCall>& Calls() {
    static std::vector<Interim_tdst_StandInCall> calls;
    return calls;
}

// The transparent comparison lets find take a string_view without building a string.
std::map<std::string, std::vector<double>, std::less<>>& Answers() {
    static std::map<std::string, std::vector<double>, std::less<>> answers;
    return answers;
}

}  // namespace

double Interim_StandInObject(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

void Interim_StandInRecord(const char* name, std::initializer_list<double> args) {
    Interim_Trace(name);
    // The running game calls stand-ins every frame and never resets them:
    // keep the newest calls only, so a long session does not grow the record.
    std::vector<Interim_tdst_StandInCall>& calls = Calls();
    // At 65536 calls the oldest 32768 go and the new one makes 32769. Dropping a half at a time
    // avoids shifting the whole vector on every call.
    if (calls.size() >= Interim_C_StandInCallsKept) calls.erase(calls.begin(), calls.begin() + calls.size() / 2);
    calls.push_back({name, args});
}

// Refers to the live log, so later records and resets show through it.
const std::vector<Interim_tdst_StandInCall>& Interim_StandInCalls() { return Calls(); }

std::vector<std::vector<double>> Interim_StandInCallsOf(std::string_view name) {
    std::vector<std::vector<double>> out;
    for (const Interim_tdst_StandInCall& c : Calls())
        if (c.name == name) out.push_back(c.args);
    return out;
}

void Interim_StandInSetAnswer(std::string_view name, std::vector<double> values) {
    Answers().insert_or_assign(std::string(name), std::move(values));
}

double Interim_StandInAnswer(std::string_view name, size_t index, double fallback) {
    const auto it = Answers().find(name);
    if (it == Answers().end() || index >= it->second.size()) return fallback;
    return it->second[index];
}

int32_t Interim_StandInAnswerInt(std::string_view name, size_t index, int32_t fallback) {
    // A double holds every int32_t exactly; a fraction is cut toward zero, so 2.9 answers 2.
    return static_cast<int32_t>(Interim_StandInAnswer(name, index, fallback));
}

float Interim_StandInAnswerFloat(std::string_view name, size_t index, float fallback) {
    return static_cast<float>(Interim_StandInAnswer(name, index, fallback));
}

OBJ_tdst_GameObject* Interim_StandInAnswerObject(std::string_view name, size_t index) {
    // With no answer set this is address 0, the value recorded for no object.
    const auto address = static_cast<uint32_t>(Interim_StandInAnswer(name, index, 0.0));
    return static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(address));
}

namespace {

std::string AnswerKeyFor(std::string_view name, const OBJ_tdst_GameObject* o) {
    std::string key(name);
    // An object at engine address 4096 asked about under Foo gets the key Foo@4096.
    key += '@';
    key += std::to_string(plat::ToEngineAddress(o));
    return key;
}

}  // namespace

void Interim_StandInSetAnswerFor(std::string_view name, const OBJ_tdst_GameObject* o, std::vector<double> values) {
    Answers().insert_or_assign(AnswerKeyFor(name, o), std::move(values));
}

int32_t Interim_StandInAnswerIntFor(std::string_view name, const OBJ_tdst_GameObject* o, size_t index,
                                    int32_t fallback) {
    const auto it = Answers().find(AnswerKeyFor(name, o));
    // The fall-through is per index: an object's list that is too short still lets the plain
    // answer supply the later values.
    if (it != Answers().end() && index < it->second.size()) return static_cast<int32_t>(it->second[index]);
    return Interim_StandInAnswerInt(name, index, fallback);
}

void Interim_StandInReset() {
    Calls().clear();
    Answers().clear();
}
