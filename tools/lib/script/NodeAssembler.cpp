/*
 * Turns a line-based text into a list of script nodes, and such a list into the bytes of a node
 * block. Assemble reads the text once: a line is cut at '#', split into words and, unless it is
 * blank, becomes a label, a node or an error carrying its line number. A label stands for the
 * index of the next node, so jumps to labels are set aside and filled in as distances once the
 * last line has been read. A closing node of category 31 is then added if the last one differs,
 * and NodeBytes packs the result at eight bytes a node.
 */
#include "script/NodeAssembler.h"

#include <cstring>
#include <map>
#include <sstream>

namespace scripttools {

namespace {

const std::map<std::string, int>& TypeNames() {
    static const std::map<std::string, int> m = {
        {"bool", 32},   {"int", 33},   {"float", 34}, {"vector", 37}, {"string", 38}, {"function", 39},
        {"object", 40}, {"message", 41}, {"model", 42}, {"data", 43},  {"text", 44},   {"sound", 47},
    };
    return m;
}

const std::map<std::string, int>& KeywordNames() {
    static const std::map<std::string, int> m = {
        {"skip", 2048},       {"resume", 2053},      {"dot", 2054},        {"timer", 2055},
        {"timerstart", 2056}, {"return", 2100},      {"push", 2102},       {"take", 2103},
        {"read", 2104},       {"drop", 2105},        {"stop", 2106},       {"returntrack", 2107},
        {"assign", 2200},     {"addassign", 2201},   {"subassign", 2202},  {"inc", 2203},
        {"dec", 2204},        {"mulassign", 2205},   {"divassign", 2206},  {"not", 2207},
        {"neg", 2208},        {"eq", 2209},          {"ge", 2210},         {"le", 2211},
        {"gt", 2212},         {"lt", 2213},          {"ne", 2214},         {"sub", 2215},
        {"add", 2216},        {"mul", 2217},         {"div", 2218},        {"orassign", 2219},
        {"andassign", 2220},  {"xorassign", 2221},   {"or", 2222},         {"and", 2223},
        {"xor", 2224},        {"shl", 2225},         {"shr", 2226},        {"shlassign", 2227},
        {"shrassign", 2228},  {"complement", 2229},  {"objeq", 2230},      {"jump", 2300},
        {"andthen", 2301},    {"orelse", 2302},      {"jf", 2304},         {"jt", 2305},
        {"falsejump", 2306},  {"vassign", 2400},     {"vaddassign", 2401}, {"vsubassign", 2402},
        {"vscaleassign", 2403}, {"vdivassign", 2404}, {"vsub", 2405},      {"vadd", 2406},
        {"vscale", 2407},     {"vdiv", 2408},        {"vneg", 2409},       {"veq", 2410},
        {"vne", 2411},        {"nvscale", 2412},     {"msgassign", 2500},  {"textassign", 2550},
        {"textadvance", 2551}, {"wordassign", 2600},
    };
    return m;
}

// Keywords that may carry a distance in value: resume (2053) and the ids 2300 to 2306. The range
// takes in 2303, which has no name in the table and can only be given by number.
bool IsJump(int id) { return id == 2053 || (id >= 2300 && id <= 2306); }

[[noreturn]] void Fail(int line, const std::string& what) {
    throw AsmError("line " + std::to_string(line) + ": " + what);
}

// Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8 and 10 is 10. The used count
// refuses trailing characters, as in 12x. stoll throws invalid_argument or out_of_range, both
// logic_errors, while AsmError is a runtime_error, so the Fail inside the try passes the catch
// untouched.
int64_t Number(int line, const std::string& s) {
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used, 0);
        if (used != s.size()) Fail(line, "not a number: " + s);
        return v;
    } catch (const std::logic_error&) {
        Fail(line, "not a number: " + s);
    }
}

// Names are tried first, then numbers, so float and 34 give the same type and a type without a
// name can still be written.
int Type(int line, const std::string& s) {
    auto it = TypeNames().find(s);
    if (it != TypeNames().end()) return it->second;
    return static_cast<int>(Number(line, s));
}

// A jump whose label is not resolved yet. node is an index, not a pointer, because the vector
// moves its nodes when it grows; line is kept so that an unknown label is reported where it was
// used.
struct Pending {
    size_t node;
    std::string label;
    int line;
};

}  // namespace

std::vector<AsmNode> Assemble(std::string_view text) {
    std::vector<AsmNode> nodes;
    std::map<std::string, size_t> labels;
    std::vector<Pending> pending;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line = 0;
    const std::map<std::string, int> simple = {{"func", 3}, {"field", 4}, {"dims", 25}, {"call", 27},
                                               {"def", 28}};
    const std::map<std::string, int> typed = {{"local", 5}, {"local1", 6}, {"local2", 7}, {"local3", 8},
                                              {"var", 20},  {"var1", 21},  {"var2", 22},  {"var3", 23}};
    while (std::getline(in, raw)) {
        // Counted before anything is skipped, so blank and comment lines keep the reported numbers
        // in step with the text.
        ++line;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        // A label must stand alone on its line; with more words after it, name: is taken as an
        // operation and refused as an unknown word.
        if (w.size() == 1 && w[0].back() == ':') {
            const std::string name = w[0].substr(0, w[0].size() - 1);
            if (!labels.emplace(name, nodes.size()).second) Fail(line, "label defined twice: " + name);
            continue;
        }
        AsmNode n;
        const std::string& op = w[0];
        const auto need = [&](size_t count) {
            if (w.size() != count + 1) Fail(line, op + " takes " + std::to_string(count) + " operands");
        };
        if (op == "const") {
            need(2);
            n.category = 1;
            n.param = static_cast<int16_t>(Type(line, w[1]));
            // Tests the resolved number, so a type written as 34 takes a decimal too. value then
            // holds the float's bit pattern: 1.0 is stored as 0x3F800000.
            if (n.param == 34) {
                float f;
                try {
                    f = std::stof(w[2]);
                } catch (const std::logic_error&) {
                    Fail(line, "not a float: " + w[2]);
                }
                std::memcpy(&n.value, &f, 4);
            } else {
                // Keeps the low 32 bits, so 0xFFFFFFFF and -1 both give -1.
                n.value = static_cast<int32_t>(static_cast<uint32_t>(Number(line, w[2])));
            }
        } else if (op == "kw") {
            if (w.size() != 2 && w.size() != 3) Fail(line, "kw takes an id and maybe a jump");
            n.category = 2;
            auto it = KeywordNames().find(w[1]);
            const int id = it != KeywordNames().end() ? it->second : static_cast<int>(Number(line, w[1]));
            n.param = static_cast<int16_t>(id);
            if (w.size() == 3) {
                if (!IsJump(id)) Fail(line, "keyword " + w[1] + " takes no jump");
                if (w[2][0] == '@') {
                    // n is pushed at the end of this pass, so nodes.size() is already its index.
                    pending.push_back({nodes.size(), w[2].substr(1), line});
                } else {
                    n.value = static_cast<int32_t>(Number(line, w[2]));
                }
            }
        } else if (auto s = simple.find(op); s != simple.end()) {
            need(1);
            n.category = static_cast<uint8_t>(s->second);
            const int64_t v = Number(line, w[1]);
            // dims keeps its number in value; the other words of this table keep theirs in param,
            // which holds only 16 bits.
            if (op == "dims") {
                n.value = static_cast<int32_t>(v);
            } else {
                n.param = static_cast<int16_t>(v);
            }
        } else if (auto t = typed.find(op); t != typed.end()) {
            need(2);
            n.category = static_cast<uint8_t>(t->second);
            n.param = static_cast<int16_t>(Type(line, w[1]));
            n.value = static_cast<int32_t>(Number(line, w[2]));
        } else if (op == "text") {
            need(2);
            n.category = 24;
            n.value = static_cast<int32_t>(static_cast<uint32_t>(Number(line, w[1])));
            n.param = static_cast<int16_t>(Number(line, w[2]));
        } else if (op == "event") {
            need(1);
            n.category = 26;
            n.param = static_cast<int16_t>(Type(line, w[1]));
        } else if (op == "args" || op == "enddef" || op == "end" || op == "skip17" || op == "skip18") {
            need(0);
            n.category = op == "args" ? 16 : op == "enddef" ? 29 : op == "end" ? 31 : op == "skip17" ? 17 : 18;
        } else if (op == "node") {
            need(3);
            // The raw form sets category, param and value; flags stays 0, as it does for the other
            // words.
            n.category = static_cast<uint8_t>(Number(line, w[1]));
            n.param = static_cast<int16_t>(Number(line, w[2]));
            n.value = static_cast<int32_t>(static_cast<uint32_t>(Number(line, w[3])));
        } else {
            Fail(line, "unknown word: " + op);
        }
        nodes.push_back(n);
    }
    for (const Pending& p : pending) {
        auto it = labels.find(p.label);
        if (it == labels.end()) Fail(p.line, "unknown label: " + p.label);
        // The distance counts nodes from the jump itself: a jump at node 3 to a label at node 7
        // gets 4, and one at node 7 back to node 3 gets -4.
        nodes[p.node].value = static_cast<int32_t>(int64_t(it->second) - int64_t(p.node));
    }
    // An empty text gives just this one node. Appending it leaves the distances above valid, and a
    // label that ends a text without a closing node points at it.
    if (nodes.empty() || nodes.back().category != 31) {
        AsmNode end;
        end.category = 31;
        nodes.push_back(end);
    }
    return nodes;
}

// Shifts the fields out byte by byte, so the result does not depend on the host's byte order.
// "const float 1.0" becomes 00 00 80 3F 22 00 00 01: value, param 34, flags, category.
std::vector<uint8_t> NodeBytes(const std::vector<AsmNode>& nodes) {
    std::vector<uint8_t> out;
    for (const AsmNode& n : nodes) {
        const uint32_t v = static_cast<uint32_t>(n.value);
        const uint16_t p = static_cast<uint16_t>(n.param);
        const uint8_t b[8] = {uint8_t(v),      uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24),
                              uint8_t(p),      uint8_t(p >> 8), n.flags,          n.category};
        out.insert(out.end(), b, b + 8);
    }
    return out;
}

}  // namespace scripttools
