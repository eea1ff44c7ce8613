#include "SampleGame.h"

#include "CollisionWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ActionWriter.h"
#include "DataPackWriter.h"
#include "GroupWriter.h"
#include "ImageFileWriter.h"
#include "LightWriter.h"
#include "MenuFontWriter.h"
#include "MeshWriter.h"
#include "ModifierWriter.h"
#include "PackFileWriter.h"
#include "ScriptWriter.h"
#include "SoundProjectWriter.h"
#include "SoundBankWriter.h"
#include "SoundCodecWriter.h"
#include "script/NodeAssembler.h"
#include "TextParticleWriter.h"
#include "TextureWriter.h"
#include "TrackListWriter.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "UniverseWriter.h"
#include "VideoWriter.h"
#include "WorldWriter.h"
#include "archive/ArchiveWriter.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/AIlayout.h"

namespace fs = std::filesystem;

namespace samplegame {

namespace {

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

[[noreturn]] void FailAt(const std::string& file, int line, const std::string& message) {
    throw ManifestError(file + ":" + std::to_string(line) + ": " + message);
}

// The text of a quoted token starting at s[at] == '"'; `at` ends past the
// closing quote. False when the quote is not closed.
bool ReadQuoted(std::string_view s, size_t& at, std::string& out) {
    out.clear();
    for (++at; at < s.size(); ++at) {
        char c = s[at];
        if (c == '\\' && at + 1 < s.size() && (s[at + 1] == '"' || s[at + 1] == '\\')) {
            out += s[++at];
        } else if (c == '"') {
            ++at;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// The line without its comment: '#' outside quotes starts it.
std::string_view WithoutComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Whitespace-separated tokens, a quoted token being one.
bool Tokens(std::string_view s, std::vector<std::string>& out) {
    out.clear();
    size_t at = 0;
    while (at < s.size()) {
        if (s[at] == ' ' || s[at] == '\t') {
            ++at;
            continue;
        }
        std::string token;
        if (s[at] == '"') {
            if (!ReadQuoted(s, at, token)) return false;
        } else {
            while (at < s.size() && s[at] != ' ' && s[at] != '\t') token += s[at++];
        }
        out.push_back(std::move(token));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- sections

std::vector<const Field*> Section::All(std::string_view name) const {
    std::vector<const Field*> out;
    for (const Field& f : fields) {
        if (f.name == name) out.push_back(&f);
    }
    return out;
}

const Field* Section::Find(std::string_view name) const {
    std::vector<const Field*> all = All(name);
    if (all.size() > 1) Fail("\"" + std::string(name) + "\" is given more than once", all[1]->line);
    return all.empty() ? nullptr : all[0];
}

const Field& Section::Get(std::string_view name) const {
    const Field* f = Find(name);
    if (!f) Fail("[" + header + "] needs \"" + std::string(name) + " = ...\"");
    return *f;
}

void Section::OnlyFields(std::initializer_list<std::string_view> known) const {
    for (const Field& f : fields) {
        if (std::find(known.begin(), known.end(), f.name) == known.end()) {
            Fail("[" + kind + "] has no field \"" + f.name + "\"", f.line);
        }
    }
}

void Section::Fail(const std::string& message, int at_line) const {
    FailAt(file, at_line ? at_line : line, message);
}

std::vector<Section> ParseManifest(std::string_view text, const std::string& file) {
    std::vector<Section> sections;
    int number = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line = Trim(WithoutComment(raw));
        if (line.empty()) continue;

        if (line.front() == '[') {
            if (line.back() != ']') FailAt(file, number, "a section header ends with ']'");
            Section s;
            s.header = Trim(std::string_view(line).substr(1, line.size() - 2));
            std::vector<std::string> tokens;
            if (!Tokens(s.header, tokens)) FailAt(file, number, "unclosed quote");
            if (tokens.empty()) FailAt(file, number, "empty section header");
            s.kind = tokens[0];
            s.args.assign(tokens.begin() + 1, tokens.end());
            s.file = file;
            s.line = number;
            sections.push_back(std::move(s));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) FailAt(file, number, "expected \"name = value\" or \"[section]\"");
        if (sections.empty()) FailAt(file, number, "a field comes before any [section]");
        Field f{Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1)), number};
        if (f.name.empty()) FailAt(file, number, "a field without a name");
        sections.back().fields.push_back(std::move(f));
    }
    return sections;
}

std::vector<Section> LoadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ManifestError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseManifest(text.str(), path);
}

// ---------------------------------------------------------------- values

std::string Unquote(const Field& f, const Section& where) {
    if (f.value.empty() || f.value.front() != '"') return f.value;
    size_t at = 0;
    std::string out;
    if (!ReadQuoted(f.value, at, out) || at != f.value.size()) {
        where.Fail("\"" + f.name + "\": a quoted value ends with its closing quote", f.line);
    }
    return out;
}

uint32_t ParseNumber(std::string_view text, const Field& f, const Section& where) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        where.Fail("\"" + f.name + "\": \"" + std::string(text) + "\" is not a 32-bit number", f.line);
    }
    return v;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::string s(text);
    for (char& c : s) {
        if (c == ',') c = ' ';
    }
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<float> ParseFloats(const Field& f, const Section& where, size_t count) {
    std::vector<std::string> words = Words(f.value);
    if (words.size() != count) {
        where.Fail("\"" + f.name + "\" takes " + std::to_string(count) + " numbers", f.line);
    }
    std::vector<float> out;
    for (const std::string& w : words) {
        float v = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size()) {
            where.Fail("\"" + f.name + "\": \"" + w + "\" is not a number", f.line);
        }
        out.push_back(v);
    }
    return out;
}

namespace {

struct FlagName {
    const char* name;
    uint32_t bit;
};

constexpr FlagName kIdentityNames[] = {
    {"Bone", 0x1},
    {"Anims", 0x2},
    {"Dyna", 0x4},
    {"SharedMatrix", 0x8},
    {"Lights", 0x10},
    {"AI", 0x20},
    {"DesignStruct", 0x40},
    {"UnitVolume", 0x80},
    {"ColMap", 0x100},
    {"ZDM", 0x200},
    {"ZDE", 0x400},
    {"SecondaryAction", 0x800},
    {"BaseObject", 0x1000},
    {"ExtendedObject", 0x2000},
    {"Visual", 0x4000},
    {"Msg", 0x8000},
    {"HasInitialMatrix", 0x10000},
    {"Generated", 0x20000},
    {"Waypoints", 0x40000},
    {"LargeVolume", 0x80000},
    {"AdditionalMatrix", 0x200000},
    {"Hierarchy", 0x400000},
    {"Group", 0x800000},
    {"AddMatArePointer", 0x1000000},
    {"Events", 0x2000000},
    {"ExtraMatrix", 0x4000000},
    {"FileOnly", 0x8000000},
    {"BlendedAnims", 0x10000000},
    {"Sound", 0x20000000},
    {"SecondDisplay", 0x40000000},
};

// Only these status flags live in object files; the others (active,
// visible, ...) are states the engine gives objects as it runs them.
constexpr FlagName kStatusNames[] = {
    {"HasCobs", 0x80},
    {"FileByte", 0x100},  // the object file's first byte: particles are drawn
    {"KeepOverlap", 0x100000},
    {"FixedVolume", 0x2000000},
    {"HiddenAtLoad", 0x20000000},
    {"DeactivatedAtLoad", 0x40000000},
};

template <size_t N>
uint32_t Flags(const FlagName (&names)[N], const Field& f, const Section& where) {
    uint32_t bits = 0;
    for (const std::string& w : Words(f.value)) {
        if (w == "none") continue;
        auto it = std::find_if(std::begin(names), std::end(names), [&](const FlagName& n) { return w == n.name; });
        if (it == std::end(names)) where.Fail("\"" + f.name + "\": unknown flag \"" + w + "\"", f.line);
        bits |= it->bit;
    }
    return bits;
}

}  // namespace

uint32_t IdentityFlags(const Field& f, const Section& where) { return Flags(kIdentityNames, f, where); }
uint32_t StatusFlags(const Field& f, const Section& where) { return Flags(kStatusNames, f, where); }

// ---------------------------------------------------------------- engine archive

namespace {

using worldtools::Form;
using worldtools::Matrix;
using worldtools::Vec3;

constexpr uint32_t kCommonTextList = universetools::kCommonTextListKey;
// The word that ends the textures of a world's stream.
constexpr uint32_t kTextureStreamEnd = 0x0FF7C0DE;

// Identity flags whose blocks the object file keeps in its base part, and
// those it keeps in its extended part.
constexpr uint32_t kBasePartFlags = 0x4000 | 0x400000 | 0x2 | 0x200000;
constexpr uint32_t kExtendedPartFlags = 0x20 | 0x2000000 | 0x8000000 | 0x20000000 | 0x40000 | 0x10 | 0x40;
constexpr uint32_t kAnims = 0x2, kBaseObject = 0x1000, kExtendedObject = 0x2000, kHierarchy = 0x400000,
                   kDesignStruct = 0x40, kScripted = 0x20, kVisual = 0x4000, kGroup = 0x800000, kEvents = 0x2000000,
                   kWaypoints = 0x40000, kHasInitialMatrix = 0x10000, kAdditionalMatrix = 0x200000;
// The visual flags a new visual starts with (drawn, textured, lit; not
// static colours: the sample's visuals carry no colours of their own).
constexpr uint32_t kDefaultVisualFlags = 0x0D2255BF;

uint32_t BinIndex(uint32_t key) { return ((key >> 8) & 0xF0000u) | (key & 0xFFFFu); }
// The stream a list, a world or the universe is loaded from.
uint32_t SpeedStreamKey(uint32_t key) { return 0xFF000000u | BinIndex(key); }
uint32_t TextStreamKey(uint32_t list, int language) {
    return 0xFD000000u | (static_cast<uint32_t>(language + 1) << 20) | BinIndex(list);
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// A modifier of an object's chain: its type and its "name=value" parameters.
struct ModifierSpec {
    const Field* f = nullptr;
    std::string type;
    std::map<std::string, std::string> params;
};

struct Group {
    const Section* s = nullptr;
    uint32_t key = 0, list = 0, word = 0;
    std::vector<uint32_t> members;
};

struct Object {
    const Section* s = nullptr;
    uint32_t key = 0, world = 0, father = worldtools::kNoKey;
    std::array<float, 3> position{}, local{};
    std::optional<std::array<float, 3>> look_at;
    bool has_father = false, placed = false;
    worldtools::GaoDesc desc;
    std::vector<ModifierSpec> modifiers;
};

// The types a manifest can give an object, and the parameters each takes.
const std::map<std::string, std::set<std::string>> kModifierParams = {
    {"WindField", {"min", "max", "width", "depth", "frequency", "wander"}},
    {"Pendulum", {"follow", "timescale", "wind"}},
    {"GlowHalo", {"size", "min", "max", "push", "z", "material"}},
    {"Shadow", {"texture", "colour"}},
    {"SoundEvents", {"enter", "exit", "radius", "flags"}},
    {"ObjectChain", {"length", "links", "floor", "head"}},
    {"WaterRipples", {"drops"}},
    {"WaterDisturber", {"range", "period"}},
    {"PointDynamics", {"links", "length", "wind"}},
    {"ScriptedPose", {"slot0", "slot1", "slot2", "slot3", "slot4"}},
    {"TwoBoneIKLimited", {"limit"}},
    {"Rope2D", {"segments", "length", "amplitude", "period"}},
};

ModifierSpec ParseModifier(const Field& f, const Section& s) {
    std::vector<std::string> words = Words(f.value);
    if (words.empty() || !kModifierParams.count(words[0])) {
        s.Fail("\"modifier\" names a type: WindField, Pendulum, GlowHalo, Shadow, SoundEvents, ObjectChain, "
               "WaterRipples, WaterDisturber, PointDynamics, ScriptedPose, TwoBoneIKLimited or Rope2D", f.line);
    }
    ModifierSpec m{&f, words[0], {}};
    const std::set<std::string>& known = kModifierParams.at(m.type);
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos || !known.count(words[i].substr(0, eq))) {
            s.Fail(m.type + " takes no parameter \"" + words[i] + "\"", f.line);
        }
        m.params[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return m;
}

float Param(const ModifierSpec& m, const Section& s, const char* name, float fallback) {
    auto it = m.params.find(name);
    if (it == m.params.end()) return fallback;
    float v = 0;
    auto [end, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    if (ec != std::errc() || end != it->second.data() + it->second.size()) {
        s.Fail(m.type + ": \"" + name + "\" takes a number", m.f->line);
    }
    return v;
}

uint32_t KeyParam(const ModifierSpec& m, const Section& s, const char* name, uint32_t fallback) {
    auto it = m.params.find(name);
    return it == m.params.end() ? fallback : ParseNumber(it->second, *m.f, s);
}

// A list of sound events "ID[:FAMILY]+...": the family is 2 (effects) when not given.
std::vector<std::pair<uint32_t, uint32_t>> EventListParam(const ModifierSpec& m, const Section& s, const char* name) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto it = m.params.find(name);
    if (it == m.params.end()) return out;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        size_t comma = rest.find('+');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        size_t colon = item.find(':');
        uint32_t family = 2;
        if (colon != std::string_view::npos) family = ParseNumber(item.substr(colon + 1), *m.f, s);
        out.push_back({ParseNumber(item.substr(0, colon), *m.f, s), family});
    }
    return out;
}

// The chain records of an object, in the form its file is written in.
std::vector<mdftools::Record> ModifierRecords(const Object& o, Form form) {
    std::vector<mdftools::Record> out;
    for (const ModifierSpec& m : o.modifiers) {
        const Section& s = *o.s;
        if (m.type == "WindField") {
            mdftools::WindFieldDesc d;
            d.minStrength = Param(m, s, "min", 0.0f);
            d.maxStrength = Param(m, s, "max", 1.0f);
            d.levelRandomness = d.bias = d.jitter = 0.0f;
            d.strengthFrequency = Param(m, s, "frequency", 1.0f);
            d.halfWidth = Param(m, s, "width", 10.0f);
            d.halfDepth = Param(m, s, "depth", 10.0f);
            d.noiseAmplitude = Param(m, s, "wander", 0.0f);
            d.noiseFrequency = 1.0f;
            out.push_back({27, 0, mdftools::WindFieldBlock(d)});
        } else if (m.type == "Pendulum") {
            mdftools::PendulumDesc d;
            d.flags = 0x8;
            d.pivotFollow = Param(m, s, "follow", 1.0f);
            d.timeScale = Param(m, s, "timescale", 1.0f);
            d.gravity = {0, 0, -10};
            d.limits.clear();
            d.windFactor = Param(m, s, "wind", 2.0f);
            out.push_back({22, 0, mdftools::PendulumBlock(d, form)});
        } else if (m.type == "GlowHalo") {
            mdftools::GlowHaloDesc d;
            d.value = 0.3f;
            d.size = Param(m, s, "size", 4.0f);
            d.push = Param(m, s, "push", 1.0f);
            d.offset = {0, 0, Param(m, s, "z", 0.0f)};
            d.minIntensity = Param(m, s, "min", 255.0f);
            d.maxIntensity = Param(m, s, "max", 255.0f);
            d.materialKey = KeyParam(m, s, "material", 0xFFFFFFFFu);
            out.push_back({32, 0, mdftools::GlowHaloBlock(d)});
        } else if (m.type == "Shadow") {
            mdftools::ShadowDesc d;
            d.flags = 0x45184;
            d.textureKey = KeyParam(m, s, "texture", 0);
            d.p4 = KeyParam(m, s, "colour", 0);
            out.push_back({6, 0, mdftools::ShadowBlock(d, form)});
        } else if (m.type == "SoundEvents") {
            mdftools::SoundEventsDesc d;
            d.flags = KeyParam(m, s, "flags", 0);
            d.enter = EventListParam(m, s, "enter");
            if (d.enter.empty()) d.enter = {{0xFFFFFFFFu, 2}};
            d.exit = EventListParam(m, s, "exit");
            d.enterZone = {2, {0, 0, 0, Param(m, s, "radius", 5.0f)}};
            d.exitZone = {2, {0, 0, 0, Param(m, s, "radius", 5.0f) * 1.5f}};
            out.push_back({15, 0, mdftools::SoundEventsBlock(d)});
        } else if (m.type == "ObjectChain") {
            // The links are the members of the owner's group after the head
            // (from the first member without one).
            mdftools::ObjectChainDesc d;
            d.version = 2;
            d.linkLength = Param(m, s, "length", 0.5f);
            d.gravity = {0, 0, -10};
            d.paramA = d.paramB = d.paramC = 0.0f;
            d.floor = Param(m, s, "floor", 0.0f);
            d.flags = 0;
            d.linkCount = KeyParam(m, s, "links", 4);
            if (d.linkCount > 50) s.Fail("ObjectChain: at most 50 links", m.f->line);
            d.headIndex = m.params.count("head") ? static_cast<int32_t>(KeyParam(m, s, "head", 0)) : -1;
            for (uint32_t i = 0; i < d.linkCount; ++i) d.indices.push_back(static_cast<uint32_t>(d.headIndex + 1) + i);
            out.push_back({10, 0, mdftools::ObjectChainBlock(d, form)});
        } else if (m.type == "WaterRipples") {
            mdftools::WaterRipplesDesc d;
            d.drops = KeyParam(m, s, "drops", 1);
            out.push_back({21, 0, mdftools::WaterRipplesBlock(d)});
        } else if (m.type == "WaterDisturber") {
            // Stirred by its owner's motion; with a "range", by strikes of
            // random strength in [-range, range] every "period" seconds.
            mdftools::WaterDisturberDesc d;
            d.randomMode = m.params.count("range") ? 1 : 0;
            d.range = Param(m, s, "range", 1.0f);
            d.period = Param(m, s, "period", 0.0f);
            out.push_back({24, 0, mdftools::WaterDisturberBlock(d)});
        } else if (m.type == "PointDynamics") {
            // A hanging chain: group member 0 pinned, the next "links"
            // members free, each held "length" from the one above; the wind
            // pushes along the owner's x axis, from nothing up to "wind" as
            // its noise runs.
            mdftools::PointDynamicsBody d;
            const uint32_t links = KeyParam(m, s, "links", 3);
            if (links < 1 || links > 20) s.Fail("PointDynamics: 1 to 20 links", m.f->line);
            const float length = Param(m, s, "length", 0.3f);
            d.windHigh = {Param(m, s, "wind", 0.0f), 0, 0};
            for (uint32_t i = 0; i <= links; ++i) {
                d.points.push_back({i == 0 ? 1u : 0u, i, 0.3f * static_cast<float>(i), 0.0f});
                if (i) d.springs.push_back({i - 1, i, length});
            }
            out.push_back({18, 0, mdftools::PointDynamicsBodyBlock(d, form)});
        } else if (m.type == "Rope2D") {
            // A rope hanging from its owner: group members 0 to "segments" - 1
            // its segments from the top down, each "length" below the one
            // above; it starts let go (every segment simulated, hanging
            // still) until someone takes hold of a segment. The swing's
            // "amplitude" (radians) and "period" (seconds a radian of phase).
            mdftools::Rope2DDesc d;
            const uint32_t segments = KeyParam(m, s, "segments", 3);
            if (segments < 1 || segments > 20) s.Fail("Rope2D: 1 to 20 segments", m.f->line);
            d.segmentLength = Param(m, s, "length", 1.0f);
            if (!(d.segmentLength > 0.0f)) s.Fail("Rope2D: a segment is longer than nothing", m.f->line);
            d.amplitude = Param(m, s, "amplitude", 0.7853982f);
            d.period = Param(m, s, "period", 0.75f);
            d.damping = 0.05f;
            d.spring = 10.0f;
            d.acceleration = {0, 0, -10};
            d.flags = 0x20;
            d.segments.clear();
            for (uint32_t i = 0; i < segments; ++i) d.segments.push_back({0, i});
            out.push_back({20, 0, mdftools::Rope2DBlock(d)});
        } else if (m.type == "ScriptedPose") {
            // An empty entry list, its five slots the animated objects named
            // by "slot0" to "slot4" (none without): the owner's script sizes
            // the list and places the entries.
            mdftools::ScriptedPoseDesc d;
            d.entries.clear();
            for (uint32_t i = 0; i < d.slots.size(); ++i) {
                const std::string name = "slot" + std::to_string(i);
                d.slots[i] = KeyParam(m, s, name.c_str(), 0);
            }
            out.push_back({31, 0, mdftools::ScriptedPoseBlock(d)});
        } else if (m.type == "TwoBoneIKLimited") {
            // On the end of a chain of three bones (its father the middle,
            // the middle's father the root): the end is kept within "limit"
            // times the two bones' lengths of the root.
            mdftools::TwoBoneIKLimitedDesc d;
            d.word = 0;
            d.limit = Param(m, s, "limit", 1.0f);
            out.push_back({25, 0, mdftools::TwoBoneIKLimitedBlock(d)});
        }
    }
    return out;
}

struct World {
    const Section* s = nullptr;
    uint32_t key = 0, object_list = 0, texts = worldtools::kNoKey;
    worldtools::WowDesc desc;
    std::vector<uint32_t> objects;
};

struct Bank {
    const Section* s = nullptr;
    uint32_t key = 0, files = 0;
    std::vector<std::string> texts[kLanguageCount];
    uint32_t OffsetsKey(int language) const { return files + 2 * static_cast<uint32_t>(language); }
    uint32_t TextKey(int language) const { return OffsetsKey(language) + 1; }
};

class ArchiveBuilder {
public:
    explicit ArchiveBuilder(const std::vector<Section>& manifest) {
        for (const Section& s : manifest) Read(s);
        BuildCobs();
        Check();
    }

    Bytes Build() {
        archive::ArchiveOptions options;
        options.universe_key = universe_;
        archive::ArchiveWriter writer(options);
        // The global script instance: an instance file naming its model, or an
        // empty file (no script) when the universe names none.
        writer.AddFile(universe_, universe_model_ ? scripttools::BuildInstance(universe_model_, universe_vars_) : Bytes{});
        for (const auto& [key, f] : scripts_) writer.AddFile(key, f.file);
        for (const auto& [key, t] : track_lists_) writer.AddFile(key, t.file);
        for (const auto& [key, a] : animation_files_) writer.AddFile(key, a.file);
        // The universe's stream: its instance and the script files it brings.
        if (universe_model_) {
            archive::StreamWriter stream;
            std::set<uint32_t> read = {universe_};
            stream.AddFile(universe_, scripttools::BuildInstance(universe_model_, universe_vars_));
            AddScripts(stream, InstanceRefs(universe_model_, universe_vars_), read);
            writer.AddStream(SpeedStreamKey(universe_), stream.Finish());
        }
        for (const auto& [key, entries] : lists_) writer.AddFile(key, universetools::BuildWol(entries.second));
        for (const auto& [key, w] : worlds_) AddWorld(writer, w);
        for (const auto& [key, g] : groups_) {
            writer.AddFile(key, grptools::BuildGroup(g.list, g.word));
            writer.AddFile(g.list, worldtools::BuildObjectList(g.members));
        }
        for (const auto& [key, banks] : text_lists_) writer.AddFile(key, TextList(banks.second));
        for (const auto& [key, b] : banks_) AddBank(writer, b);
        for (const auto& [key, bytes] : texture_files_) writer.AddFile(key, bytes);
        for (const auto& [key, g] : graphics_) writer.AddFile(key, g.file);
        for (const auto& [key, bytes] : prebuilt_files_) writer.AddFile(key, bytes);
        for (const auto& [key, c] : collision_) writer.AddFile(key, c.file);
        for (const auto& [key, n] : networks_) writer.AddFile(key, n.file);

        std::vector<universetools::IndexedList> index;
        for (const auto& [key, entries] : lists_) {
            std::vector<uint32_t> reads;
            universetools::IndexedList entry{key, ExpandList(key, &reads), std::nullopt};
            index.push_back(entry);
            archive::StreamWriter stream;
            for (uint32_t read : reads) stream.AddFile(read, universetools::BuildWol(lists_.at(read).second));
            writer.AddStream(SpeedStreamKey(key), stream.Finish());
        }
        writer.AddFile(universetools::kWorldListIndexKey, universetools::BuildWorldListIndex(index));
        for (const auto& [key, w] : worlds_) writer.AddStream(SpeedStreamKey(key), WorldStream(w));
        // Only the text lists of worlds are loaded on their own.
        std::set<uint32_t> world_texts;
        for (const auto& [key, w] : worlds_) {
            if (w.texts != worldtools::kNoKey) world_texts.insert(w.texts);
        }
        for (uint32_t key : world_texts) {
            for (int language = 0; language < kLanguageCount; ++language) {
                writer.AddStream(TextStreamKey(key, language), TextStream(key, language));
            }
        }
        return writer.Build();
    }

private:
    // ------------------------------------------------------------ reading
    uint32_t Key(const Section& s) {
        if (s.args.size() != 1) s.Fail("[" + s.kind + " KEY] takes one key");
        Field f{"key", s.args[0], s.line};
        uint32_t key = ParseNumber(s.args[0], f, s);
        Claim(key, s, s.line);
        return key;
    }

    // Every key names one file; the stream and special keys stay free.
    void Claim(uint32_t key, const Section& s, int line) {
        if (key == 0 || key == worldtools::kNoKey || key >= 0xFD000000u || key == archive::kStreamSizeTableKey ||
            key == universetools::kWorldListIndexKey) {
            s.Fail("key " + Hex(key) + " is reserved", line);
        }
        if (!claimed_.emplace(key, &s).second) s.Fail("key " + Hex(key) + " is used twice", line);
    }

    void Read(const Section& s) {
        if (s.kind == "universe") {
            s.OnlyFields({"model", "vars"});
            if (universe_) s.Fail("only one [universe]");
            universe_ = Key(s);
            if (const Field* f = s.Find("model")) universe_model_ = ParseNumber(f->value, *f, s);
            if (const Field* f = s.Find("vars")) universe_vars_ = ParseNumber(f->value, *f, s);
        } else if (s.kind == "model") {
            s.OnlyFields({"file"});
            std::vector<scripttools::ModelEntry> entries;
            for (const Field* f : s.All("file")) {
                std::vector<std::string> w = Words(f->value);
                if (w.size() != 2 || w[1].size() != 4) s.Fail("file = KEY .ext", f->line);
                entries.push_back({ParseNumber(w[0], *f, s), w[1]});
            }
            ScriptFile file;
            file.s = &s;
            file.file = file.stream = scripttools::BuildModel(entries);
            file.refs = ModelRefs(entries);
            scripts_[Key(s)] = std::move(file);
        } else if (s.kind == "instance") {
            s.OnlyFields({"model", "vars"});
            const Field& model = s.Get("model");
            uint32_t vars = 0;
            if (const Field* f = s.Find("vars")) vars = ParseNumber(f->value, *f, s);
            ScriptFile file;
            file.s = &s;
            file.instance = true;
            file.file = file.stream = scripttools::BuildInstance(ParseNumber(model.value, model, s), vars);
            file.refs = InstanceRefs(ParseNumber(model.value, model, s), vars);
            scripts_[Key(s)] = std::move(file);
        } else if (s.kind == "varset") {
            ReadVarSet(s);
        } else if (s.kind == "function") {
            s.OnlyFields({"local", "node"});
            scripttools::FunctionDesc d;
            if (const Field* f = s.Find("local")) d.localSize = ParseNumber(f->value, *f, s);
            std::string text;
            for (const Field* f : s.All("node")) text += Unquote(*f, s) + "\n";
            try {
                for (const scripttools::AsmNode& n : scripttools::Assemble(text)) {
                    d.nodes.push_back({n.value, n.param, n.flags, n.category});
                }
            } catch (const scripttools::AsmError& e) {
                s.Fail(std::string("nodes: ") + e.what());
            }
            ScriptFile file;
            file.s = &s;
            file.file = scripttools::BuildFunction(d);
            file.stream = scripttools::BuildFunction(d, Form::Stream);
            scripts_[Key(s)] = std::move(file);
        } else if (s.kind == "compiled") {
            // A function of compiled code: its .ofc holds no nodes, and the
            // key binds it to the compiled entry of that key.
            s.OnlyFields({});
            const uint32_t key = Key(s);
            if (!AI_pfn_FindNativeCode(key)) s.Fail("no compiled function has the key " + Hex(key));
            ScriptFile file;
            file.s = &s;
            file.file = scripttools::BuildCompiledFunction();
            file.stream = scripttools::BuildCompiledFunction(Form::Stream);
            scripts_[key] = std::move(file);
        } else if (s.kind == "worldlist") {
            s.OnlyFields({"world", "list"});
            auto& list = lists_[Key(s)];
            list.first = &s;
            for (const Field& f : s.fields) {
                uint32_t key = ParseNumber(f.value, f, s);
                list.second.push_back(f.name == "world" ? universetools::World(key) : universetools::SubList(key));
            }
            if (list.second.empty()) s.Fail("a world list names at least one world or list");
        } else if (s.kind == "world") {
            ReadWorld(s);
        } else if (s.kind == "tracklist") {
            ReadTrackList(s);
        } else if (s.kind == "object") {
            ReadObject(s);
        } else if (s.kind == "group") {
            ReadGroup(s);
        } else if (s.kind == "textlist") {
            s.OnlyFields({"bank"});
            auto& list = text_lists_[Key(s)];
            list.first = &s;
            for (const Field* f : s.All("bank")) list.second.push_back(ParseNumber(f->value, *f, s));
        } else if (s.kind == "bank") {
            ReadBank(s);
        } else if (s.kind == "texture") {
            ReadTexture(s);
        } else if (s.kind == "palette") {
            ReadPalette(s);
        } else if (s.kind == "mesh") {
            ReadMesh(s);
        } else if (s.kind == "material") {
            ReadMaterial(s);
        } else if (s.kind == "multimaterial") {
            s.OnlyFields({"material"});
            Graphic& g = graphics_[Key(s)];
            g.s = &s;
            std::vector<uint32_t> keys;
            for (const Field* f : s.All("material")) keys.push_back(ParseNumber(f->value, *f, s));
            if (keys.empty()) s.Fail("a multi-material names at least one material");
            g.subs = keys;
            g.file = g.stream = meshtools::BuildMultiMaterial(keys);
        } else if (s.kind == "fontdesc") {
            ReadFontDesc(s);
        } else if (s.kind == "materials" || s.kind == "cob" || s.kind == "cobset" || s.kind == "zonedef" ||
                   s.kind == "zoneset" || s.kind == "grid") {
            ReadCollision(s);
        } else if (s.kind == "videotexture") {
            ReadVideoTexture(s);
        } else if (s.kind == "light") {
            ReadLight(s);
        } else if (s.kind == "lod") {
            ReadLod(s);
        } else if (s.kind == "text") {
            ReadText(s);
        } else if (s.kind == "particles") {
            ReadParticles(s);
        } else if (s.kind == "networks" || s.kind == "network" || s.kind == "links") {
            ReadNetwork(s);
        } else if (s.kind == "actionkit" || s.kind == "action" || s.kind == "bonetable") {
            ReadAnimationFile(s);
        } else {
            s.Fail("unknown section [" + s.kind + "]");
        }
    }

    // A compiled model's variables from its layout table: "layout = NAME"
    // (a table of AI_pst_FindModelLayout) and "set = NAME VALUE..." or "set =
    // NAME[i] VALUE..." per variable whose initial value (of every element,
    // or of element i) differs from the table's; the values as its type
    // takes them: a number, a float, three floats, a key, or a text's key
    // and index.
    scripttools::VarSetDesc VarSetFromLayout(const Section& s) {
        const Field& name = s.Get("layout");
        const AI_tdst_ModelLayout* layout = AI_pst_FindModelLayout(Unquote(name, s));
        if (!layout) s.Fail("no layout table is named \"" + Unquote(name, s) + "\"", name.line);
        std::vector<scripttools::LayoutOverride> overrides;
        for (const Field* f : s.All("set")) {
            std::vector<std::string> w = Words(f->value);
            if (w.size() < 2) s.Fail("set = NAME VALUE... or set = NAME[i] VALUE...", f->line);
            scripttools::LayoutOverride o;
            o.name = w[0];
            if (const size_t open = o.name.find('['); open != std::string::npos) {
                if (o.name.back() != ']') s.Fail("set = NAME[i] VALUE...", f->line);
                o.element = ParseNumber(o.name.substr(open + 1, o.name.size() - open - 2), *f, s);
                o.name.resize(open);
            }
            const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(*layout, o.name.c_str());
            if (!v) s.Fail("layout " + std::string(layout->sz_Name) + " has no variable " + o.name, f->line);
            const std::vector<std::string> values(w.begin() + 1, w.end());
            const bool floats = v->e_Type == AI_LayoutType::Float || v->e_Type == AI_LayoutType::Vector;
            for (const std::string& text : values) {
                if (floats) {
                    Field one{f->name, text, f->line};
                    const float x = ParseFloats(one, s, 1)[0];
                    uint32_t bits;
                    std::memcpy(&bits, &x, 4);
                    o.words.push_back(bits);
                } else if (text.starts_with("-")) {
                    o.words.push_back(0u - ParseNumber(std::string_view(text).substr(1), *f, s));
                } else {
                    o.words.push_back(ParseNumber(text, *f, s));
                }
            }
            overrides.push_back(std::move(o));
        }
        try {
            return scripttools::VarSetFromLayout(*layout, overrides);
        } catch (const std::invalid_argument& e) {
            s.Fail(e.what());
        }
    }

    // "var = int|float NAME VALUE", "track0" to "track4 = KEY", "event = ID
    // KEY"; or a layout table's variables (VarSetFromLayout) instead of vars.
    void ReadVarSet(const Section& s) {
        s.OnlyFields({"var", "layout", "set", "track0", "track1", "track2", "track3", "track4", "event"});
        if (s.Find("layout") && s.Find("var")) s.Fail("a variable set takes its variables from a layout or from vars");
        if (!s.Find("layout") && s.Find("set")) s.Fail("\"set\" overrides the values of a layout's variables");
        scripttools::VarSetDesc d;
        if (s.Find("layout")) d = VarSetFromLayout(s);
        for (const Field* f : s.All("var")) {
            std::vector<std::string> w = Words(f->value);
            // "var = object NAME" (no object at first) and "var = array
            // int|object NAME COUNT" (zeros) for the scripts that keep lists.
            if (w.size() == 2 && w[0] == "object") {
                d.vars.push_back(scripttools::KeyVar(w[1], 40, 0));
                continue;
            }
            if (w.size() == 4 && w[0] == "array" && (w[1] == "int" || w[1] == "object")) {
                const uint32_t n = ParseNumber(w[3], *f, s);
                if (n < 1 || n > 256) s.Fail("an array holds 1 to 256 elements", f->line);
                d.vars.push_back(scripttools::ArrayVar(w[2], w[1] == "int" ? 33 : 40, std::vector<uint32_t>(n, 0)));
                continue;
            }
            if (w.size() != 3 || (w[0] != "int" && w[0] != "float")) s.Fail("var = int|float NAME VALUE", f->line);
            if (w[0] == "int") {
                d.vars.push_back(scripttools::IntVar(w[1], static_cast<int32_t>(ParseNumber(w[2], *f, s))));
            } else {
                d.vars.push_back(scripttools::FloatVar(w[1], std::stof(w[2])));
            }
        }
        for (int t = 0; t < 5; ++t) {
            if (const Field* f = s.Find("track" + std::to_string(t))) d.tracks[t] = ParseNumber(f->value, *f, s);
        }
        for (const Field* f : s.All("event")) {
            std::vector<std::string> w = Words(f->value);
            if (w.size() != 2) s.Fail("event = ID KEY", f->line);
            const uint32_t id = ParseNumber(w[0], *f, s);
            if (id > 63) s.Fail("event ids go up to 63", f->line);
            if (!d.events) d.events.emplace();
            if (d.events->size() <= id) d.events->resize(id + 1, 0);
            (*d.events)[id] = ParseNumber(w[1], *f, s);
        }
        ScriptFile file;
        file.s = &s;
        file.file = scripttools::BuildVarSet(d);
        file.stream = scripttools::BuildVarSet(d, Form::Stream);
        // The loader queues the track functions, then the event functions.
        for (uint32_t key : d.tracks) {
            if (key) file.refs.push_back(key);
        }
        for (uint32_t key : d.events.value_or(std::vector<uint32_t>{})) {
            if (key) file.refs.push_back(key);
        }
        scripts_[Key(s)] = std::move(file);
    }

    // Waypoint networks: "[networks KEY]" a world's list ("network = KEY" in
    // order), "[network KEY]" one network ("root = KEY", its first waypoint),
    // "[links KEY]" a waypoint's links ("entry = NETWORK TARGET..." per
    // network it belongs to).
    void ReadNetwork(const Section& s) {
        NetworkFile& n = networks_[Key(s)];
        n.s = &s;
        if (s.kind == "networks") {
            s.OnlyFields({"network"});
            for (const Field* f : s.All("network")) n.refs.push_back(ParseNumber(f->value, *f, s));
            n.file = universetools::BuildNetworkList(n.refs);
            n.stream = universetools::BuildNetworkList(n.refs, Form::Stream);
        } else if (s.kind == "network") {
            s.OnlyFields({"root"});
            const Field& root = s.Get("root");
            n.file = n.stream = universetools::BuildNetwork(ParseNumber(root.value, root, s));
        } else {
            s.OnlyFields({"entry"});
            std::vector<universetools::WaypointEntryDesc> entries;
            for (const Field* f : s.All("entry")) {
                const std::vector<std::string> w = Words(f->value);
                if (w.size() < 2) s.Fail("\"entry\" names a network and its link targets", f->line);
                universetools::WaypointEntryDesc e{ParseNumber(w[0], *f, s), {}};
                for (size_t i = 1; i < w.size(); ++i) e.links.push_back({0, ParseNumber(w[i], *f, s), 0, 0});
                entries.push_back(std::move(e));
            }
            n.file = n.stream = universetools::BuildWaypointLinks(entries);
        }
    }

    void ReadWorld(const Section& s) {
        s.OnlyFields({"name", "objects", "texts", "position", "field_of_view", "background", "grid", "networks"});
        World w;
        w.s = &s;
        w.key = Key(s);
        w.desc.name = Unquote(s.Get("name"), s);
        if (w.desc.name.size() >= 60) s.Fail("a world name has at most 59 characters");
        const Field& list = s.Get("objects");
        w.object_list = ParseNumber(list.value, list, s);
        Claim(w.object_list, s, list.line);
        w.desc.objectListKey = w.object_list;
        if (const Field* f = s.Find("texts")) w.texts = ParseNumber(f->value, *f, s);
        w.desc.textKey = w.texts;
        if (const Field* f = s.Find("position")) {
            std::vector<float> p = ParseFloats(*f, s, 3);
            w.desc.matrix = Matrix::Translation(p[0], p[1], p[2]);
        }
        if (const Field* f = s.Find("field_of_view")) w.desc.fieldOfView = ParseFloats(*f, s, 1)[0];
        if (const Field* f = s.Find("background")) w.desc.backgroundColor = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("grid")) w.desc.gridKey1 = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("networks")) w.desc.networkKey = ParseNumber(f->value, *f, s);
        worlds_[w.key] = std::move(w);
    }

    // "list = KEY" (its object-list file), "word = N", "member = KEY" in order.
    void ReadGroup(const Section& s) {
        s.OnlyFields({"list", "word", "member"});
        Group g;
        g.s = &s;
        g.key = Key(s);
        const Field& list = s.Get("list");
        g.list = ParseNumber(list.value, list, s);
        Claim(g.list, s, list.line);
        if (const Field* f = s.Find("word")) g.word = ParseNumber(f->value, *f, s);
        for (const Field* f : s.All("member")) g.members.push_back(ParseNumber(f->value, *f, s));
        groups_[g.key] = std::move(g);
    }

    // Animation files. "[actionkit KEY]": "action = KEY" per slot in order (0
    // for an empty slot), or "slot = INDEX KEY" for the action of that slot
    // (a kit of a few high-numbered actions; the slots between stay empty).
    // "[action KEY]": "loop = ITEM" (the item that follows
    // the last; none: the action ends and holds), then its items in order,
    // each opened by "item = ANIMATION..." (the track lists of channels 0 to
    // 7) and followed by its "frequency", "repeats", "mode", "flags" (script
    // flags), "value" (the 16-bit word scripts test, the item's own marks),
    // "bones" (a bone table key) and "transition = KEY ACTION FLAGS
    // BLEND" lines (keys ascending). "[bonetable KEY]": "bone = INDEX ID
    // GEOMETRY" per bone (geometry 254 shows the bone, 253 hides it, 255
    // leaves it).
    void ReadAnimationFile(const Section& s) {
        const uint32_t key = Key(s);
        AnimationFile& a = animation_files_[key];
        a.s = &s;
        if (s.kind == "actionkit") {
            s.OnlyFields({"action", "slot"});
            std::vector<uint32_t> actions;
            for (const Field& f : s.fields) {
                if (f.name == "action") {
                    actions.push_back(ParseNumber(f.value, f, s));
                } else {
                    const std::vector<std::string> w = Words(f.value);
                    if (w.size() != 2) s.Fail("\"slot\" is INDEX KEY", f.line);
                    const uint32_t index = ParseNumber(w[0], f, s);
                    // Action numbers are 16-bit; past them no kit slot is asked for.
                    if (index > 0xFFFF) s.Fail("a kit has slots 0 to 65535", f.line);
                    if (index < actions.size() && actions[index]) s.Fail("slot " + std::to_string(index) + " is named twice", f.line);
                    if (index >= actions.size()) actions.resize(index + 1, 0);
                    actions[index] = ParseNumber(w[1], f, s);
                }
            }
            // The loader asks for the kit's actions in slot order, whatever
            // order the lines name them in: the stream holds them so.
            for (uint32_t k : actions) {
                if (k && k != worldtools::kNoKey) a.refs.push_back(k);
            }
            if (actions.empty()) s.Fail("a kit names at least one action");
            a.file = acttools::BuildActionKit(actions);
            a.stream = acttools::BuildActionKit(actions, Form::Stream);
            a.count = static_cast<uint32_t>(actions.size());
        } else if (s.kind == "action") {
            s.OnlyFields({"loop", "item", "frequency", "repeats", "mode", "flags", "value", "bones", "transition"});
            acttools::Action action;
            auto byte = [&](const Field& f) {
                const uint32_t v = ParseNumber(f.value, f, s);
                if (v > 255) s.Fail("\"" + f.name + "\" is a byte", f.line);
                return static_cast<uint8_t>(v);
            };
            for (const Field& f : s.fields) {
                if (f.name == "loop") {
                    action.loopItem = byte(f);
                    continue;
                }
                if (f.name == "item") {
                    const std::vector<std::string> w = Words(f.value);
                    if (w.empty() || w.size() > 8) s.Fail("an item plays one to eight animations", f.line);
                    acttools::Item it;
                    it.animations.fill(worldtools::kNoKey);
                    for (size_t i = 0; i < w.size(); ++i) it.animations[i] = ParseNumber(w[i], f, s);
                    action.items.push_back(it);
                    continue;
                }
                if (action.items.empty()) s.Fail("\"" + f.name + "\" follows an \"item\"", f.line);
                acttools::Item& it = action.items.back();
                if (f.name == "frequency") {
                    it.frequency = ParseFloats(f, s, 1)[0];
                } else if (f.name == "repeats") {
                    it.repeats = byte(f);
                } else if (f.name == "mode") {
                    it.mode = byte(f);
                } else if (f.name == "flags") {
                    it.scriptFlags = byte(f);
                } else if (f.name == "value") {
                    const uint32_t v = ParseNumber(f.value, f, s);
                    if (v > 0xFFFF) s.Fail("\"value\" is a 16-bit word", f.line);
                    it.value = static_cast<uint16_t>(v);
                } else if (f.name == "bones") {
                    it.boneTable = ParseNumber(f.value, f, s);
                } else {
                    const std::vector<std::string> w = Words(f.value);
                    if (w.size() != 4) s.Fail("\"transition\" is KEY ACTION FLAGS BLEND", f.line);
                    acttools::Transition t;
                    t.key = ParseNumber(w[0], f, s);
                    t.action = static_cast<uint16_t>(ParseNumber(w[1], f, s));
                    t.flags = static_cast<uint8_t>(ParseNumber(w[2], f, s));
                    t.blendCode = static_cast<uint8_t>(ParseNumber(w[3], f, s));
                    // The table is searched by halves: its keys must ascend.
                    if (!it.transitions.empty() && it.transitions.back().key >= t.key)
                        s.Fail("an item's transition keys ascend", f.line);
                    it.transitions.push_back(t);
                }
            }
            if (action.items.empty() || action.items.size() > 255) s.Fail("an action has 1 to 255 items");
            // The loader queues each item's animations, then its bone table.
            for (const acttools::Item& it : action.items) {
                for (uint32_t k : it.animations) {
                    if (k && k != worldtools::kNoKey) a.refs.push_back(k);
                }
                if (it.boneTable && it.boneTable != worldtools::kNoKey) a.refs.push_back(it.boneTable);
                for (const acttools::Transition& t : it.transitions) a.targets.push_back(t.action);
            }
            a.file = acttools::BuildAction(action);
            a.stream = acttools::BuildAction(action, Form::Stream);
        } else {
            s.OnlyFields({"bone"});
            std::vector<acttools::BoneEntry> entries;
            for (const Field* f : s.All("bone")) {
                const std::vector<std::string> w = Words(f->value);
                if (w.size() != 3) s.Fail("\"bone\" is INDEX ID GEOMETRY", f->line);
                acttools::BoneEntry e;
                const uint32_t bone = ParseNumber(w[0], *f, s), id = ParseNumber(w[1], *f, s),
                               geometry = ParseNumber(w[2], *f, s);
                if (bone > 63 || id > 255 || geometry > 255) s.Fail("bones run from 0 to 63; ids and geometries are bytes", f->line);
                e.bone = static_cast<uint8_t>(bone);
                e.current = static_cast<uint8_t>(id);
                e.initial = static_cast<uint8_t>(geometry);
                entries.push_back(e);
            }
            if (entries.empty()) s.Fail("a bone table has at least one bone");
            a.file = a.stream = acttools::BuildBoneTable(entries);
        }
    }

    void ReadObject(const Section& s) {
        s.OnlyFields({"world", "name", "identity", "status", "position", "father", "local", "refers", "box", "script",
                      "graphic", "material", "look_at", "modifier", "group", "tracks", "cobs", "zones", "rewind",
                      "custom", "custom_flags", "links", "light", "wind", "draw", "actions", "skeleton", "bones",
                      "matrices"});
        Object o;
        o.s = &s;
        o.key = Key(s);
        const Field& world = s.Get("world");
        o.world = ParseNumber(world.value, world, s);
        worldtools::GaoDesc& d = o.desc;
        d.name = Unquote(s.Get("name"), s);
        d.identity = IdentityFlags(s.Get("identity"), s);
        if (const Field* f = s.Find("status")) d.status = StatusFlags(*f, s);
        if ((d.identity & kBasePartFlags) && !(d.identity & kBaseObject)) {
            s.Fail("Visual, Hierarchy, Anims and AdditionalMatrix live in the base part: add BaseObject");
        }
        if ((d.identity & kExtendedPartFlags) && !(d.identity & kExtendedObject)) {
            s.Fail("AI, Events, FileOnly, Sound, Waypoints, Lights and DesignStruct live in the extended part: "
                   "add ExtendedObject");
        }
        if (const Field* f = s.Find("father")) {
            if (!(d.identity & kHierarchy)) s.Fail("an object with a father needs Hierarchy", f->line);
            if (s.Find("position")) s.Fail("a child is placed by \"local\", relative to its father", f->line);
            o.father = ParseNumber(f->value, *f, s);
            o.has_father = true;
            d.fatherKey = o.father;
            if (const Field* l = s.Find("local")) {
                std::vector<float> v = ParseFloats(*l, s, 3);
                o.local = {v[0], v[1], v[2]};
            }
            d.localMatrix = Matrix::Translation(o.local[0], o.local[1], o.local[2]);
        } else {
            if (d.identity & kHierarchy) s.Fail("Hierarchy needs \"father = KEY\"");
            if (const Field* l = s.Find("local")) s.Fail("\"local\" places a child: give \"father\"", l->line);
            if (const Field* f = s.Find("position")) {
                std::vector<float> v = ParseFloats(*f, s, 3);
                o.position = {v[0], v[1], v[2]};
            }
            o.placed = true;
        }
        if (const Field* f = s.Find("refers")) {
            if (!(d.identity & kDesignStruct)) s.Fail("\"refers\" fills script parameters: add DesignStruct", f->line);
            std::vector<std::string> keys = Words(f->value);
            if (keys.empty() || keys.size() > 4) s.Fail("\"refers\" names one to four objects", f->line);
            for (size_t i = 0; i < keys.size(); ++i) d.scriptParams[11 + i] = ParseNumber(keys[i], *f, s);
        }
        for (const char* name : {"graphic", "material"}) {
            const Field* f = s.Find(name);
            if (!f) continue;
            if (!(d.identity & kVisual)) s.Fail("\"" + std::string(name) + "\" names a visual's part: add Visual", f->line);
            (name[0] == 'g' ? d.visual.graphicKey : d.visual.materialKey) = ParseNumber(f->value, *f, s);
            d.visual.flags = kDefaultVisualFlags;
        }
        if (const Field* f = s.Find("draw")) {
            // "special": the visual's draw mode 1, deferred to the special
            // pass that draws water surfaces over the scene; "now": never
            // deferred (a shadow receiver must be drawn before the shadows
            // are laid on it).
            if (!(d.identity & kVisual)) s.Fail("\"draw\" sets a visual's draw mode: add Visual", f->line);
            if (f->value == "special") {
                d.visual.byte16 = 1;
                d.visual.flags |= 0x20000000;  // may be deferred
            } else if (f->value == "now") {
                d.visual.flags |= 0x10000000;
            } else {
                s.Fail("\"draw\" takes \"special\" or \"now\"", f->line);
            }
        }
        if (const Field* f = s.Find("look_at")) {
            std::vector<float> v = ParseFloats(*f, s, 3);
            o.look_at = std::array<float, 3>{v[0], v[1], v[2]};
        }
        if (const Field* f = s.Find("links")) {
            if (!(d.identity & kWaypoints)) s.Fail("\"links\" names a waypoint's links: add Waypoints", f->line);
            d.waypointKey = ParseNumber(f->value, *f, s);
        }
        if (const Field* f = s.Find("script")) {
            if (!(d.identity & kScripted)) s.Fail("\"script\" names the object's script instance: add AI", f->line);
            d.instanceKey = ParseNumber(f->value, *f, s);
        }
        if (const Field* f = s.Find("box")) {
            std::vector<float> b = ParseFloats(*f, s, 6);
            d.volume[0] = Vec3{b[0], b[1], b[2]};
            d.volume[1] = Vec3{b[3], b[4], b[5]};
        }
        if (const Field* f = s.Find("group")) {
            if (!(d.identity & kGroup) || !(d.identity & kExtendedObject)) {
                s.Fail("an object's group lives in the extended part: add Group and ExtendedObject", f->line);
            }
            d.groupKey = ParseNumber(f->value, *f, s);
        } else if (d.identity & kGroup) {
            s.Fail("Group needs \"group = KEY\"");
        }
        for (const Field* f : s.All("modifier")) {
            if (!(d.identity & kExtendedObject)) s.Fail("a modifier chain lives in the extended part: add ExtendedObject", f->line);
            o.modifiers.push_back(ParseModifier(*f, s));
        }
        if (const Field* f = s.Find("tracks")) {
            if (!(d.identity & kEvents)) s.Fail("\"tracks\" names the object's event-track list: add Events", f->line);
            d.eventTracksKey = ParseNumber(f->value, *f, s);
        }
        if (const Field* f = s.Find("cobs")) {
            if (!(d.identity & 0x100) || !(d.identity & kExtendedObject)) s.Fail("\"cobs\" needs ColMap and ExtendedObject", f->line);
            d.cobSetKey = ParseNumber(f->value, *f, s);
        }
        if (const Field* f = s.Find("zones")) {
            if (!(d.identity & 0x600) || !(d.identity & kExtendedObject)) s.Fail("\"zones\" needs ZDM or ZDE and ExtendedObject", f->line);
            d.collisionKey = ParseNumber(f->value, *f, s);
        }
        if (const Field* f = s.Find("light")) {
            if (!(d.identity & 0x10) || !(d.identity & kExtendedObject)) s.Fail("\"light\" needs Lights and ExtendedObject", f->line);
            d.lightKey = ParseNumber(f->value, *f, s);
        } else if (d.identity & 0x10) {
            s.Fail("Lights needs \"light = KEY\"");
        }
        if (const Field* f = s.Find("wind")) {
            // A receiver linked to the WindField of that object.
            if (!(d.identity & kExtendedObject)) s.Fail("the wind receiver lives in the extended part: add ExtendedObject", f->line);
            const uint32_t key = ParseNumber(f->value, *f, s);
            d.extraFlags |= 0x10;
            d.targetLinkData = {0, 0, 0, 0, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
        }
        // An animated object: its action kit, and the skeleton it takes over
        // as it comes into its world (a group of bone objects, and the bone
        // table that names and shows them).
        if (d.identity & kAnims) {
            if (d.identity & kVisual) s.Fail("Anims and Visual share one word: an animated object shows its bones");
            if (const Field* f = s.Find("actions")) d.actionKitKey = ParseNumber(f->value, *f, s);
            if (const Field* f = s.Find("bones")) d.animWords[1] = ParseNumber(f->value, *f, s);
            if (const Field* f = s.Find("skeleton")) d.animWords[2] = ParseNumber(f->value, *f, s);
        } else {
            for (const char* name : {"actions", "skeleton", "bones"}) {
                if (const Field* f = s.Find(name)) s.Fail("\"" + std::string(name) + "\" needs Anims", f->line);
            }
        }
        // Matrices of its own beyond its one: a bone with them is drawn at
        // whatever matrix its skeleton's owner is given.
        if (const Field* f = s.Find("matrices")) {
            if (!(d.identity & kAdditionalMatrix)) s.Fail("\"matrices\" needs AdditionalMatrix", f->line);
            const uint32_t n = ParseNumber(f->value, *f, s);
            if (n < 1 || n > 16) s.Fail("1 to 16 matrices", f->line);
            d.attachedMatrices.assign(n, worldtools::Matrix::Identity());
        }
        if (const Field* f = s.Find("rewind")) {
            if (!(d.identity & kExtendedObject)) s.Fail("the rewind-track flags live in the extended part: add ExtendedObject", f->line);
            const uint32_t flags = ParseNumber(f->value, *f, s);
            if (flags > 0xFFFF) s.Fail("the rewind-track flags are a 16-bit word", f->line);
            d.recorderFlags = static_cast<uint16_t>(flags);
        }
        if (const Field* f = s.Find("custom")) {
            const uint32_t bits = ParseNumber(f->value, *f, s);
            if (bits > 0xFF) s.Fail("the custom bits are a byte", f->line);
            d.customBits = static_cast<uint8_t>(bits);
        }
        if (const Field* f = s.Find("custom_flags")) {
            // The extended part's custom flags (0x8000: point dynamics
            // collide with the object's cobs).
            if (!(d.identity & kExtendedObject)) s.Fail("the custom flags live in the extended part: add ExtendedObject", f->line);
            const uint32_t flags = ParseNumber(f->value, *f, s);
            if (flags > 0xFFFF) s.Fail("the custom flags are a 16-bit word", f->line);
            d.customFlags = static_cast<uint16_t>(flags);
        }
        object_order_.push_back(o.key);
        objects_[o.key] = std::move(o);
    }

    // "[tracklist KEY]": each "track" opens a track (its flags: running,
    // loop, stop, scripts; "bone ID" for a track of a skeleton's bone); "key
    // = FRAMES x y z [x y z [x y z]]" adds a key of that many sixtieths
    // placing the object (the point, then Bezier control points toward the
    // next key), "key = FRAMES turn DEGREES" one turning it about the
    // vertical axis, "key = FRAMES tilt DEGREES" one about its x axis; "key = FRAMES axes X Y Z" (three
    // vectors) one turning it to those axes; "wait = FRAMES" an empty event;
    // "script = FRAMES" a one-shot script event whose "node" fields follow.
    void ReadTrackList(const Section& s) {
        s.OnlyFields({"track", "key", "wait", "script", "node"});
        const uint32_t key = Key(s);
        tracktools::TrackList list;
        auto frames = [&](const std::string& word, const Field& f) {
            const uint32_t n = ParseNumber(word, f, s);
            if (n > 0xFFFF) s.Fail("an event lasts at most 65535 sixtieths", f.line);
            return static_cast<uint16_t>(n);
        };
        std::string nodes;
        auto end_script = [&]() {
            if (list.tracks.empty() || nodes.empty()) return;
            for (const scripttools::AsmNode& n : scripttools::Assemble(nodes)) {
                list.tracks.back().events.back().nodes.push_back({n.value, n.param, n.flags, n.category});
            }
            nodes.clear();
        };
        for (const Field& f : s.fields) {
            if (f.name != "node") end_script();
            if (f.name == "track") {
                tracktools::Track t;
                t.flags = 0;
                const std::vector<std::string> words = Words(f.value);
                for (size_t i = 0; i < words.size(); ++i) {
                    const std::string& w = words[i];
                    if (w == "bone") {
                        // The track moves that bone of the object's skeleton
                        // (by its id in the bone table), in its father's space.
                        if (i + 1 == words.size()) s.Fail("\"bone\" takes the bone's id", f.line);
                        const uint32_t id = ParseNumber(words[++i], f, s);
                        if (id > 255) s.Fail("a bone id is a byte", f.line);
                        t.bone = static_cast<uint16_t>(id);
                        continue;
                    }
                    if (w == "running") t.flags |= 0x0001;
                    else if (w == "loop") t.flags |= 0x0002;
                    else if (w == "stop") t.flags |= 0x0004;
                    else if (w == "scripts") t.flags |= 0x0008;
                    else s.Fail("unknown track flag \"" + w + "\" (running, loop, stop, scripts, bone ID)", f.line);
                }
                list.tracks.push_back(std::move(t));
                continue;
            }
            if (list.tracks.empty()) s.Fail("\"" + f.name + "\" comes after a \"track\"", f.line);
            if (f.name == "node") {
                if (list.tracks.back().events.empty() || !(list.tracks.back().events.back().flags & 0x0040)) {
                    s.Fail("\"node\" follows a \"script\"", f.line);
                }
                nodes += Unquote(f, s) + "\n";
                continue;
            }
            const std::vector<std::string> w = Words(f.value);
            if (w.empty()) s.Fail("\"" + f.name + "\" starts with the event's duration", f.line);
            tracktools::Event e;
            e.duration = frames(w[0], f);
            if (f.name == "wait") {
                if (w.size() != 1) s.Fail("\"wait\" takes a duration", f.line);
            } else if (f.name == "script") {
                if (w.size() != 1) s.Fail("\"script\" takes a duration; its nodes follow", f.line);
                e.flags = 0x0040 | 0x0001;
            } else if (w.size() == 3 && (w[1] == "turn" || w[1] == "tilt")) {
                const float a = ParseFloats(Field{f.name, w[2], f.line}, s, 1)[0] * 3.14159265f / 180.0f;
                worldtools::Matrix m;
                if (w[1] == "turn") {
                    m.f = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                } else {
                    // About the x axis: the up axis leans toward -y for a positive angle.
                    m.f = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
                }
                m.type = 0x04;
                e.flags = 0x0080;
                e.keyType = 0x0004;
                e.payload = tracktools::MatrixBytes(m);
            } else if (w.size() == 11 && w[1] == "axes") {
                // The object turned so that its axes (x, y, z, in its
                // father's space) are those given.
                std::string rest;
                for (size_t i = 2; i < w.size(); ++i) rest += w[i] + " ";
                const std::vector<float> a = ParseFloats(Field{f.name, rest, f.line}, s, 9);
                worldtools::Matrix m;
                m.f = {a[0], a[1], a[2], 0, a[3], a[4], a[5], 0, a[6], a[7], a[8], 0, 0, 0, 0, 1};
                m.type = 0x04;
                e.flags = 0x0080;
                e.keyType = 0x0004;
                e.payload = tracktools::MatrixBytes(m);
            } else {
                const size_t n = w.size() - 1;
                if (n != 3 && n != 6 && n != 9) s.Fail("a key takes one to three points (x y z each)", f.line);
                std::string rest;
                for (size_t i = 1; i < w.size(); ++i) rest += w[i] + " ";
                const std::vector<float> v = ParseFloats(Field{f.name, rest, f.line}, s, n);
                e.flags = 0x0080;
                e.keyType = static_cast<uint16_t>(n / 3);
                e.payload.resize(4 * n);
                std::memcpy(e.payload.data(), v.data(), 4 * n);
            }
            list.tracks.back().events.push_back(std::move(e));
        }
        end_script();
        track_lists_[key] = {&s, tracktools::BuildTrackList(list), tracktools::BuildTrackList(list, Form::Stream)};
    }

    void ReadBank(const Section& s) {
        Bank b;
        b.s = &s;
        b.key = Key(s);
        for (const Field& f : s.fields) {
            if (f.name == "files") continue;
            auto it = std::find(std::begin(kLanguages), std::end(kLanguages), f.name);
            if (it == std::end(kLanguages)) s.Fail("[bank] has no field \"" + f.name + "\"", f.line);
            b.texts[it - std::begin(kLanguages)].push_back(Unquote(f, s));
        }
        const Field& files = s.Get("files");
        b.files = ParseNumber(files.value, files, s);
        for (int language = 0; language < kLanguageCount; ++language) {
            // The same entry means the same text in every language.
            if (b.texts[language].empty() || b.texts[language].size() != b.texts[0].size()) {
                s.Fail("every language holds the same number of texts (at least one): " +
                       std::string(kLanguages[language]) + " holds " + std::to_string(b.texts[language].size()) +
                       ", english " + std::to_string(b.texts[0].size()));
            }
            Claim(b.OffsetsKey(language), s, files.line);
            Claim(b.TextKey(language), s, files.line);
        }
        banks_[b.key] = std::move(b);
    }

    // Textures, palettes and font descriptors: files of their own, made
    // from a few generated patterns (see Tarvo.txt).
    std::pair<uint16_t, uint16_t> Size(const Section& s) {
        const Field& f = s.Get("size");
        std::vector<std::string> w = Words(f.value);
        if (w.size() != 2) s.Fail("\"size\" takes a width and a height", f.line);
        const uint32_t width = ParseNumber(w[0], f, s), height = ParseNumber(w[1], f, s);
        if (width == 0 || height == 0 || width > 4096 || height > 4096) s.Fail("sides run from 1 to 4096", f.line);
        return {static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    }

    // "pattern = checker A B CELL": a checkerboard of two colour words (or
    // palette indices at 8 bits). "pattern = disc COLOUR": a round spot of
    // the colour whose opacity falls from the centre to the edge (32 bits).
    // "pattern = font COLOUR COLUMNS ROWS": the characters 32 to 255 of a
    // small bitmap font in the colour on a clear ground, in the cells of a
    // fontdesc "grid" of the same columns and rows (32 bits).
    texturetools::Bytes Pattern(const Section& s, uint32_t w, uint32_t h, uint32_t depth) {
        const Field& f = s.Get("pattern");
        std::vector<std::string> p = Words(f.value);
        if (p.size() == 4 && p[0] == "font") {
            if (depth != 32) s.Fail("a font has 32 bits", f.line);
            const uint32_t columns = ParseNumber(p[2], f, s), rows = ParseNumber(p[3], f, s);
            if (columns == 0 || rows == 0 || columns * rows < 224)
                s.Fail("the grid holds the 224 characters 32 to 255", f.line);
            if (w % columns || h % rows) s.Fail("the sides are whole multiples of the grid", f.line);
            return texturetools::GridFont(w, h, columns, rows, 32, 224, ParseNumber(p[1], f, s) & 0x00FFFFFFu);
        }
        if (p.size() == 2 && p[0] == "disc") {
            if (depth != 32) s.Fail("a disc has 32 bits", f.line);
            const uint32_t color = ParseNumber(p[1], f, s) & 0x00FFFFFFu;
            texturetools::Bytes out;
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    const float dx = (x + 0.5f) / w * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    const uint32_t alpha = r >= 1.0f ? 0 : static_cast<uint32_t>((1.0f - r) * 255.0f);
                    const uint32_t c = color | alpha << 24;
                    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(c >> (8 * i)));
                }
            }
            return out;
        }
        if (p.size() != 4 || p[0] != "checker")
            s.Fail("\"pattern\" is \"checker COLOUR COLOUR CELL\", \"disc COLOUR\" or \"font COLOUR COLUMNS ROWS\"",
                   f.line);
        return texturetools::Checker(w, h, depth, ParseNumber(p[1], f, s), ParseNumber(p[2], f, s),
                                     ParseNumber(p[3], f, s));
    }

    void ReadTexture(const Section& s) {
        s.OnlyFields({"type", "size", "depth", "rle", "pattern", "flags", "fontdesc", "format", "mips", "color", "raw",
                      "palette", "video", "frames"});
        const uint32_t key = Key(s);
        const std::string type = Unquote(s.Get("type"), s);
        texturetools::Trailer t;
        if (const Field* f = s.Find("flags")) {
            for (const std::string& w : Words(f->value)) {
                if (w == "mipmaps") t.flags |= texturetools::kFlagMipmaps;
                else if (w == "keep_palette") t.flags |= texturetools::kFlagKeepPalette;
                else if (w == "alternative") t.flags |= texturetools::kFlagAlternative;
                else s.Fail("unknown texture flag \"" + w + "\" (mipmaps, keep_palette, alternative)", f->line);
            }
        }
        if (const Field* f = s.Find("fontdesc")) {
            t.flags |= texturetools::kFlagFont;
            t.word4 = ParseNumber(f->value, *f, s);
            fontdesc_refs_.push_back({&s, t.word4});
        }
        texturetools::Bytes body;
        auto depth_of = [&]() {
            const Field& f = s.Get("depth");
            const uint32_t d = ParseNumber(f.value, f, s);
            if (d != 8 && d != 16 && d != 24 && d != 32) s.Fail("\"depth\" is 8, 16, 24 or 32", f.line);
            return d;
        };
        auto format_of = [](uint32_t d) -> uint8_t {
            return d == 32 ? texturetools::kFmt32 : d == 24 ? texturetools::kFmt24 : d == 16 ? texturetools::kFmt1555
                                                                                          : texturetools::kFmt8;
        };
        if (type == "tga" || type == "bmp" || type == "raw") {
            auto [w, h] = Size(s);
            const uint32_t d = depth_of();
            texturetools::Bytes pixels = Pattern(s, w, h, d);
            t.type = type == "tga" ? texturetools::kTga : type == "bmp" ? texturetools::kBmp : texturetools::kRaw;
            t.format = format_of(d);
            t.width = w;
            t.height = h;
            const bool rle = s.Find("rle") && Unquote(s.Get("rle"), s) == "yes";
            if (rle && type != "tga") s.Fail("\"rle\" is for TGA textures");
            // An 8-bit TGA carries a grey colour map.
            texturetools::Bytes map;
            if (type == "tga" && d == 8) {
                for (int i = 0; i < 256; ++i) map.insert(map.end(), 3, static_cast<uint8_t>(i));
            }
            body = type == "tga" ? texturetools::BuildTga(w, h, static_cast<uint8_t>(d), pixels, rle, map, 24)
                   : type == "bmp" ? texturetools::BuildBmp(w, h, static_cast<uint8_t>(d), pixels)
                                   : pixels;
            sizes_[key] = {w, h};
        } else if (type == "native") {
            auto [w, h] = Size(s);
            const Field& ff = s.Get("format");
            const uint32_t format = ParseNumber(ff.value, ff, s);
            uint32_t mips = 0;
            if (const Field* f = s.Find("mips")) mips = ParseNumber(f->value, *f, s);
            if (mips) t.flags |= texturetools::kFlagMipmaps;
            texturetools::Bytes data;
            if (format == 0) {
                data = Pattern(s, w, h, 32);
                data.resize(texturetools::NativeDataSize(0, w, h, mips), 0x80);
                t.format = texturetools::kFmt32;
            } else if (format == 5) {
                const Field& c = s.Get("color");
                const uint32_t color = ParseNumber(c.value, c, s);
                // Every level is the same colour: the image, then each mip level.
                data = texturetools::SolidDxt1(w, h, color);
                uint32_t lw = w, lh = h;
                for (uint32_t i = 0; i < mips; ++i) {
                    if (lw > 8) lw /= 2;
                    if (lh > 8) lh /= 2;
                    texturetools::Bytes level = texturetools::SolidDxt1(lw, lh, color);
                    data.insert(data.end(), level.begin(), level.end());
                }
                data.resize(texturetools::NativeDataSize(5, w, h, mips), 0);
                t.format = texturetools::kFmtDxt1;
            } else {
                s.Fail("native textures here are of format 0 (32 bits) or 5 (DXT1)", ff.line);
            }
            t.type = texturetools::kNative;
            t.width = w;
            t.height = h;
            body = texturetools::BuildNative(2, format, w, h, mips, data);
            sizes_[key] = {w, h};
        } else if (type == "paletted") {
            const Field& r = s.Get("raw");
            const Field& p = s.Get("palette");
            const uint32_t raw = ParseNumber(r.value, r, s), palette = ParseNumber(p.value, p, s);
            paletted_.push_back({&s, key, raw, palette});
            t.type = texturetools::kPaletted;
            t.format = texturetools::kFmt8;
            body = texturetools::BuildPalettedRef(raw, palette);
        } else if (type == "ripple" || type == "video") {
            // Procedural: kind 1 computes a water ripple; kind 3 shows the
            // pictures of the [videotexture] that "video" names.
            auto [w, h] = Size(s);
            texturetools::Bytes data;
            uint16_t kind = 1;
            if (type == "video") {
                const Field& v = s.Get("video");
                const uint32_t video = ParseNumber(v.value, v, s);
                video_refs_.push_back({&s, video});
                kind = 3;
                data = {8, 0, 0, 0};
                for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(video >> (8 * i)));
            }
            t.type = texturetools::kProcedural;
            t.format = texturetools::kFmt32;
            t.width = w;
            t.height = h;
            body = texturetools::BuildProcedural(0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), kind, data);
        } else if (type == "animated") {
            // "frames = TEXTURE TICKS TEXTURE TICKS ...": each frame shown for
            // its ticks of 1/60 s.
            const Field& f = s.Get("frames");
            const std::vector<std::string> w = Words(f.value);
            if (w.empty() || w.size() % 2 || w.size() > 2 * 255) s.Fail("\"frames\" pairs textures with ticks", f.line);
            std::vector<texturetools::Frame> frames;
            for (size_t i = 0; i < w.size(); i += 2) {
                frames.push_back({ParseNumber(w[i], f, s), static_cast<uint16_t>(ParseNumber(w[i + 1], f, s))});
            }
            t.type = texturetools::kAnimated;
            t.format = texturetools::kFmt32;
            body = texturetools::BuildAnimated(0, frames);
            animated_frames_[key] = frames;
        } else {
            s.Fail("unknown texture type \"" + type + "\" (tga, bmp, raw, native, paletted, ripple, video, animated)");
        }
        textures_[key] = {t, body};
    }

    // [videotexture KEY]: an MPEG video file of the archive for video
    // textures: "mpeg = 1 or 2", "program = yes" for a program stream,
    // "frames", "size = W H"; pictures of a bar sweeping down.
    void ReadVideoTexture(const Section& s) {
        s.OnlyFields({"mpeg", "program", "frames", "size"});
        const uint32_t key = Key(s);
        videotools::VideoDesc v;
        if (const Field* f = s.Find("mpeg")) v.mpeg = static_cast<int>(ParseNumber(f->value, *f, s));
        v.program = s.Find("program") && Unquote(s.Get("program"), s) == "yes";
        if (const Field* f = s.Find("frames")) v.frames = static_cast<int>(ParseNumber(f->value, *f, s));
        auto [w, h] = Size(s);
        v.width = static_cast<int>(w);
        v.height = static_cast<int>(h);
        const int frames = v.frames;
        v.draw = [frames](int n, videotools::Picture& p) {
            p.Fill(60, 160, 100);
            const int bar = p.height * n / std::max(frames, 1);
            for (int r = bar; r < std::min(p.height, bar + p.height / 6); ++r)
                std::memset(p.y + r * p.y_stride, 220, static_cast<size_t>(p.width));
        };
        try {
            texture_files_[key] = videotools::WriteVideo(v);
        } catch (const std::runtime_error& e) {
            s.Fail(e.what());
        }
        videos_.insert(key);
    }

    // "colors = 16 or 256", "alpha = yes" for four bytes a colour, "ramp = A
    // B": colours from A to B.
    void ReadPalette(const Section& s) {
        s.OnlyFields({"colors", "alpha", "ramp"});
        const uint32_t key = Key(s);
        const Field& c = s.Get("colors");
        const uint32_t count = ParseNumber(c.value, c, s);
        if (count != 16 && count != 256) s.Fail("\"colors\" is 16 or 256", c.line);
        const bool alpha = s.Find("alpha") && Unquote(s.Get("alpha"), s) == "yes";
        const Field& r = s.Get("ramp");
        std::vector<std::string> ends = Words(r.value);
        if (ends.size() != 2) s.Fail("\"ramp\" takes two colours", r.line);
        const uint32_t a = ParseNumber(ends[0], r, s), b = ParseNumber(ends[1], r, s);
        std::vector<uint32_t> colors;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const int from = static_cast<int>((a >> (8 * ch)) & 0xFF), to = static_cast<int>((b >> (8 * ch)) & 0xFF);
                v |= static_cast<uint32_t>(from + (to - from) * static_cast<int>(i) / static_cast<int>(count - 1))
                     << (8 * ch);
            }
            colors.push_back(v);
        }
        texture_files_[key] = texturetools::BuildPalette(colors, count * (alpha ? 4 : 3));
        palettes_.insert(key);
    }

    // "grid = COLUMNS ROWS": characters 32 to 255 in cells row by row.
    void ReadFontDesc(const Section& s) {
        s.OnlyFields({"grid"});
        const uint32_t key = Key(s);
        const Field& g = s.Get("grid");
        std::vector<std::string> w = Words(g.value);
        if (w.size() != 2) s.Fail("\"grid\" takes columns and rows", g.line);
        const uint32_t columns = ParseNumber(w[0], g, s), rows = ParseNumber(w[1], g, s);
        if (columns == 0 || rows == 0 || columns * rows < 224) s.Fail("the grid holds the 224 characters 32 to 255", g.line);
        texture_files_[key] = texturetools::BuildFontDesc(texturetools::GridGlyphs(32, 224, columns, rows));
        fontdescs_.insert(key);
    }

    void CheckTextures() {
        for (const auto& [s, key] : fontdesc_refs_) {
            if (!fontdescs_.count(key)) s->Fail("fontdesc " + Hex(key) + " is not described");
        }
        for (const auto& [s, video] : video_refs_) {
            if (!videos_.count(video)) s->Fail("videotexture " + Hex(video) + " is not described");
        }
        for (const Paletted& p : paletted_) {
            if (!sizes_.count(p.raw)) p.s->Fail("raw texture " + Hex(p.raw) + " is not described");
            if (!palettes_.count(p.palette)) p.s->Fail("palette " + Hex(p.palette) + " is not described");
            // The reference shows the raw pixels at their size.
            textures_[p.key].first.width = sizes_[p.raw].first;
            textures_[p.key].first.height = sizes_[p.raw].second;
        }
        for (const auto& [key, t] : textures_) texture_files_[key] = texturetools::BuildTextureFile(t.first, t.second);
    }

    // ------------------------------------------------------------ checks
    void Check() {
        for (const GridAlso& g : grid_also_) {
            if (!grid_keys_.count(g.grid)) g.s->Fail("grid " + Hex(g.grid) + " is not described", g.line);
        }
        CheckTextures();
        CheckScripts();
        if (!universe_) throw ManifestError("the engine archive needs a [universe KEY]");
        // The universe, the lists and the worlds each have a stream of their
        // own, named after their key's stream index.
        std::set<uint32_t> stream_indices = {BinIndex(universe_)};
        for (const auto& [key, list] : lists_) {
            for (const universetools::ListEntry& e : list.second) {
                bool world = e.type == universetools::kTypeWow;
                if (world ? !worlds_.count(e.key) : !lists_.count(e.key)) {
                    list.first->Fail((world ? "world " : "world list ") + Hex(e.key) + " is not described");
                }
            }
            if (!stream_indices.insert(BinIndex(key)).second) {
                list.first->Fail("key " + Hex(key) + " shares its stream with another list, world or the universe");
            }
        }
        for (auto& [key, w] : worlds_) {
            if (!stream_indices.insert(BinIndex(key)).second) {
                w.s->Fail("key " + Hex(key) + " shares its stream with another list, world or the universe");
            }
            if (w.texts != worldtools::kNoKey && !text_lists_.count(w.texts)) {
                w.s->Fail("text list " + Hex(w.texts) + " is not described");
            }
        }
        for (const auto& [key, g] : groups_) {
            for (uint32_t m : g.members) {
                if (!objects_.count(m)) g.s->Fail("member " + Hex(m) + " is not described");
            }
        }
        auto kind_of_file = [&](uint32_t key) -> std::string {
            auto a = animation_files_.find(key);
            if (a != animation_files_.end()) return a->second.s->kind;
            return track_lists_.count(key) ? "tracklist" : "";
        };
        for (const auto& [key, a] : animation_files_) {
            for (uint32_t ref : a.refs) {
                const std::string kind = kind_of_file(ref);
                if (a.s->kind == "actionkit" ? kind != "action" : kind != "tracklist" && kind != "bonetable") {
                    a.s->Fail("key " + Hex(ref) + " is not a described " +
                              (a.s->kind == "actionkit" ? "[action]" : "[tracklist] or [bonetable]"));
                }
            }
            // Transitions lead to actions of every kit that holds the action.
            if (a.s->kind != "actionkit") continue;
            for (uint32_t ref : a.refs) {
                for (uint16_t target : animation_files_.at(ref).targets) {
                    if (target >= a.count) {
                        animation_files_.at(ref).s->Fail("a transition leads to action " + std::to_string(target) +
                                                          ", past the kit " + Hex(key));
                    }
                }
            }
        }
        for (uint32_t key : object_order_) {
            Object& o = objects_[key];
            if (!(o.desc.identity & kAnims)) continue;
            const uint32_t kit = o.desc.actionKitKey, table = o.desc.animWords[1], skeleton = o.desc.animWords[2];
            if (kit != worldtools::kNoKey && kind_of_file(kit) != "actionkit")
                o.s->Fail("\"actions\": " + Hex(kit) + " is not a described [actionkit]");
            if (table != worldtools::kNoKey && kind_of_file(table) != "bonetable")
                o.s->Fail("\"bones\": " + Hex(table) + " is not a described [bonetable]");
            if (skeleton == worldtools::kNoKey) continue;
            auto g = groups_.find(skeleton);
            if (g == groups_.end()) o.s->Fail("\"skeleton\": group " + Hex(skeleton) + " is not described");
            for (uint32_t m : g->second.members) {
                if (objects_.at(m).world != o.world) {
                    g->second.s->Fail("bone " + Hex(m) + " is not an object of the world of " + Hex(key));
                }
            }
        }
        for (uint32_t key : object_order_) {
            Object& o = objects_[key];
            if (o.desc.groupKey) {
                auto g = groups_.find(o.desc.groupKey);
                if (g == groups_.end()) o.s->Fail("group " + Hex(o.desc.groupKey) + " is not described");
                // The world loads the group's members: they are its objects.
                for (uint32_t m : g->second.members) {
                    if (objects_.at(m).world != o.world) {
                        g->second.s->Fail("member " + Hex(m) + " is not an object of the world of " + Hex(key));
                    }
                }
            }
            auto w = worlds_.find(o.world);
            if (w == worlds_.end()) o.s->Fail("world " + Hex(o.world) + " is not described");
            w->second.objects.push_back(key);
            if (o.has_father) {
                auto father = objects_.find(o.father);
                if (father == objects_.end() || father->second.world != o.world) {
                    o.s->Fail("the father " + Hex(o.father) + " is not an object of the same world");
                }
            }
            for (int i = 11; i < 15; ++i) {
                uint32_t ref = o.desc.scriptParams[i];
                if (ref && !objects_.count(ref)) o.s->Fail("\"refers\": object " + Hex(ref) + " is not described");
            }
        }
        // Visuals name described meshes and materials; multi-materials name
        // single materials.
        auto kind_of = [&](uint32_t key) -> std::string {
            auto g = graphics_.find(key);
            return g == graphics_.end() ? "" : g->second.s->kind;
        };
        for (uint32_t key : object_order_) {
            const Object& o = objects_[key];
            const uint32_t mesh = o.desc.visual.graphicKey, material = o.desc.visual.materialKey;
            if (mesh != worldtools::kNoKey && kind_of(mesh) != "mesh" && kind_of(mesh) != "lod" &&
                kind_of(mesh) != "text" && kind_of(mesh) != "particles")
                o.s->Fail("\"graphic\": mesh " + Hex(mesh) + " is not described");
            if (o.desc.lightKey != worldtools::kNoKey && kind_of(o.desc.lightKey) != "light")
                o.s->Fail("\"light\": light " + Hex(o.desc.lightKey) + " is not described");
            if (material != worldtools::kNoKey && kind_of(material) != "material" && kind_of(material) != "multimaterial") {
                o.s->Fail("\"material\": material " + Hex(material) + " is not described");
            }
        }
        for (const auto& [key, g] : graphics_) {
            for (uint32_t sub : g.subs) {
                if (g.s->kind == "lod") {
                    if (kind_of(sub) != "mesh") g.s->Fail("level " + Hex(sub) + " is not a described [mesh]");
                } else if (kind_of(sub) != "material") {
                    g.s->Fail("material " + Hex(sub) + " is not a described [material]");
                }
            }
        }
        for (uint32_t key : object_order_) Place(objects_[key], 0);
        for (auto& [key, w] : worlds_) w.desc.objectCount = static_cast<uint32_t>(w.objects.size());
        bool any_texts = false;
        std::set<uint32_t> text_indices;
        for (const auto& [key, list] : text_lists_) {
            any_texts = true;
            if (!text_indices.insert(BinIndex(key)).second) {
                list.first->Fail("key " + Hex(key) + " shares its text streams with another text list");
            }
            for (uint32_t bank : list.second) {
                if (!banks_.count(bank)) list.first->Fail("bank " + Hex(bank) + " is not described");
            }
        }
        // The game reads the common list with the first texts it loads.
        if (any_texts && !text_lists_.count(kCommonTextList)) {
            throw ManifestError("the common text list [textlist 1] is missing: the game loads it with the "
                                "first world texts");
        }
    }

    // A child's place is its father's plus its own offset.
    void Place(Object& o, int depth) {
        if (o.placed) return;
        if (depth > static_cast<int>(objects_.size())) o.s->Fail("the fathers of this object form a loop");
        Object& father = objects_[o.father];
        Place(father, depth + 1);
        for (int i = 0; i < 3; ++i) o.position[i] = father.position[i] + o.local[i];
        o.placed = true;
    }

    // ------------------------------------------------------------ script files
    // What the instance loader queues: the model, then the instance's own
    // variable set.
    static std::vector<uint32_t> InstanceRefs(uint32_t model, uint32_t vars) {
        std::vector<uint32_t> refs;
        for (uint32_t key : {model, vars}) {
            if (key && key != worldtools::kNoKey) refs.push_back(key);
        }
        return refs;
    }

    // What the model loader queues, in file order: only the last variable
    // set, every function and table.
    static std::vector<uint32_t> ModelRefs(const std::vector<scripttools::ModelEntry>& entries) {
        auto lower = [](std::string e) {
            for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return e;
        };
        size_t last_vars = entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].key && lower(entries[i].ext) == ".ova") last_vars = i;
        }
        std::vector<uint32_t> refs;
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string ext = lower(entries[i].ext);
            if (!entries[i].key || (ext == ".ova" && i != last_vars)) continue;
            if (ext == ".ova" || ext == ".ofc" || ext == ".ttt") refs.push_back(entries[i].key);
        }
        return refs;
    }

    // Adds the script files that loading the queued keys reads, in the order
    // the loader reads them (first queued, first read; a file read once is
    // found loaded after), each in its stream form.
    const Group* GroupOfList(uint32_t list) const {
        for (const auto& [key, g] : groups_) {
            if (g.list == list) return &g;
        }
        return nullptr;
    }

    // A group queues its object list; the list's members are objects of the
    // world, loaded by then.
    void AddScripts(archive::StreamWriter& stream, std::vector<uint32_t> queue, std::set<uint32_t>& read,
                    std::vector<uint32_t>* graphics = nullptr) const {
        for (size_t i = 0; i < queue.size(); ++i) {
            const uint32_t key = queue[i];
            if (!read.insert(key).second) continue;
            if (auto g = groups_.find(key); g != groups_.end()) {
                stream.AddFile(key, grptools::BuildGroup(g->second.list, g->second.word));
                queue.push_back(g->second.list);
                continue;
            }
            if (const Group* g = GroupOfList(key)) {
                stream.AddFile(key, worldtools::BuildObjectList(g->members, Form::Stream));
                continue;
            }
            if (auto g = graphics_.find(key); g != graphics_.end()) {
                stream.AddFile(key, g->second.stream);
                if (graphics) graphics->push_back(key);
                queue.insert(queue.end(), g->second.subs.begin(), g->second.subs.end());
                continue;
            }
            if (auto t = track_lists_.find(key); t != track_lists_.end()) {
                stream.AddFile(key, t->second.stream);
                continue;
            }
            if (auto a = animation_files_.find(key); a != animation_files_.end()) {
                stream.AddFile(key, a->second.stream);
                queue.insert(queue.end(), a->second.refs.begin(), a->second.refs.end());
                continue;
            }
            if (auto c = collision_.find(key); c != collision_.end()) {
                stream.AddFile(key, c->second.stream);
                queue.insert(queue.end(), c->second.refs.begin(), c->second.refs.end());
                continue;
            }
            // A waypoint's links name networks and waypoints loaded by then.
            if (auto n = networks_.find(key); n != networks_.end()) {
                stream.AddFile(key, n->second.stream);
                continue;
            }
            const ScriptFile& f = scripts_.at(key);
            stream.AddFile(key, f.stream);
            queue.insert(queue.end(), f.refs.begin(), f.refs.end());
        }
    }

    // The script files the universe's instance brings: found loaded by every
    // world.
    std::set<uint32_t> UniverseScripts() const {
        std::set<uint32_t> read = {universe_};
        archive::StreamWriter unused;
        if (universe_model_) AddScripts(unused, InstanceRefs(universe_model_, universe_vars_), read);
        return read;
    }

    // Every key a script file queues names a script file; an object's script
    // is an instance.
    void CheckScripts() const {
        auto check = [&](uint32_t key, const Section& from, const char* what) {
            if (!scripts_.count(key)) from.Fail(std::string(what) + " " + Hex(key) + " is not described");
        };
        for (const auto& [key, f] : scripts_) {
            for (uint32_t ref : f.refs) check(ref, *f.s, "script file");
        }
        for (const auto& [key, o] : objects_) {
            const uint32_t tracks = o.desc.eventTracksKey;
            if (tracks != worldtools::kNoKey && !track_lists_.count(tracks)) {
                o.s->Fail("event-track list " + Hex(tracks) + " is not described");
            }
        }
        for (uint32_t ref : InstanceRefs(universe_model_, universe_vars_)) {
            check(ref, *claimed_.at(universe_), "script file");
        }
        for (const auto& [key, o] : objects_) {
            const uint32_t instance = o.desc.instanceKey;
            if (instance == worldtools::kNoKey) continue;
            auto it = scripts_.find(instance);
            if (it == scripts_.end() || !it->second.instance) o.s->Fail("script instance " + Hex(instance) + " is not described");
        }
    }

    // ------------------------------------------------------------ files
    Bytes Gao(const Object& o, Form form) const {
        worldtools::GaoDesc d = o.desc;
        d.matrix = Matrix::Translation(o.position[0], o.position[1], o.position[2]);
        // A child's initial matrix is its rest place in its father's space
        // (a bone's chain measures its lengths from it).
        if (o.has_father && (d.identity & kHasInitialMatrix)) d.matrix = d.localMatrix;
        if (o.look_at) LookAt(d.matrix, o.position, *o.look_at, *o.s);
        const std::vector<mdftools::Record> chain = ModifierRecords(o, form);
        d.modifierChain = mdftools::BuildChain(chain);
        return worldtools::BuildGao(d, form);
    }

    // Turns the matrix to look from `from` at `to`: an object's sight is its
    // second row negated, its third row is up (z is up, as far as the sight
    // allows) and its first row their cross product (the object's left).
    static void LookAt(Matrix& m, const std::array<float, 3>& from, const std::array<float, 3>& to, const Section& s) {
        std::array<float, 3> sight{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        auto normalise = [&](std::array<float, 3>& v) {
            const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (n < 1e-6f) s.Fail("\"look_at\" needs a point away from the object and not straight above or below it");
            for (float& c : v) c /= n;
        };
        auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
            return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        };
        normalise(sight);
        const std::array<float, 3> j{-sight[0], -sight[1], -sight[2]};
        std::array<float, 3> i = cross(j, {0.0f, 0.0f, 1.0f});
        normalise(i);
        const std::array<float, 3> k = cross(i, j);
        for (int c = 0; c < 3; ++c) {
            m.f[c] = i[c];
            m.f[4 + c] = j[c];
            m.f[8 + c] = k[c];
        }
        m.type |= 4;  // rotation
    }

    // Meshes and materials: "[mesh KEY]" takes boxes ("box = min x y z max x y z",
    // one element each), a flat grid of quads at height 0 ("grid = SIZE CELLS",
    // one element) or points, UVs and triangles ("point = x y z", "uv = u v",
    // "element = MATERIAL" then "triangle = a b c", UV indices as the points').
    // Each box and grid element takes the next sub-material number.
    // "[materials KEY]": "material = ID FLAGS [NAME]" in ascending ids.
    // "[cob KEY]": "mesh = KEY" (its triangles, after the meshes are read),
    // or "box = min x y z max x y z" or "sphere = x y z r"; "materials =
    // KEY" and "material = ID" (its faces' or its shape's game material).
    // "[cobset KEY]": "cob = KEY" in order. "[zonedef KEY]": "zone = sphere
    // x y z r | box min max [collide]", ZDE numbers in zone order.
    // "[zoneset KEY]": "definition = KEY" (it takes the definition's zones);
    // "zone" lines as a definition's make the set's own copies of them, one
    // per zone of the definition, which scripts may then move and resize.
    // "[grid KEY]": the world's grid list; its grid and block data take the
    // next two keys: "origin = x y", "height", "blocks = x y", "block_size",
    // "window = x y" (blocks), and painted rectangles of cells (grid
    // coordinates, corners included) "cost = x0 y0 x1 y1 COST", "wall = x0
    // y0 x1 y1", "lock = x0 y0 x1 y1" (kept by cost edits); "also = KEY"
    // adds the grid of another [grid KEY] to the list.
    // The "zone" lines of a section: "sphere x y z r" or "box min max",
    // then "collide" for a zone that collides, or "tested" for one that the
    // zone and segment queries test.
    std::vector<coltools::ZoneDesc> ReadZones(const Section& s) {
        std::vector<coltools::ZoneDesc> zones;
        for (const Field* f : s.All("zone")) {
            std::vector<std::string> w = Words(f->value);
            coltools::ZoneDesc z;
            z.name = "ZDE" + std::to_string(zones.size());
            const bool collide = !w.empty() && w.back() == "collide";
            const bool tested = !w.empty() && w.back() == "tested";
            if (collide || tested) w.pop_back();
            z.flags = collide ? 0x01 : tested ? 0x04 : 0;
            const size_t n = w.empty() ? 0 : w[0] == "sphere" ? 4 : w[0] == "box" ? 6 : 0;
            if (!n || w.size() != n + 1) {
                s.Fail("\"zone\" is sphere x y z r | box min max [collide | tested]", f->line);
            }
            z.shape = w[0] == "sphere" ? 2 : 1;
            for (size_t i = 1; i <= n; ++i) z.data.push_back(std::stof(w[i]));
            if (z.shape == 1) {  // stored max corner first
                std::rotate(z.data.begin(), z.data.begin() + 3, z.data.end());
            }
            if (zones.size() >= 16) s.Fail("a definition names at most 16 zones", f->line);
            zones.push_back(z);
        }
        return zones;
    }

    void ReadCollision(const Section& s) {
        const uint32_t key = Key(s);
        CollisionFile& c = collision_[key];
        c.s = &s;
        auto both = [&](auto build) {
            c.file = build(Form::File);
            c.stream = build(Form::Stream);
        };
        if (s.kind == "materials") {
            s.OnlyFields({"material"});
            std::vector<coltools::GameMaterialDesc> list;
            for (const Field* f : s.All("material")) {
                std::vector<std::string> w = Words(f->value);
                if (w.size() < 2) s.Fail("\"material\" is ID FLAGS [NAME]", f->line);
                coltools::GameMaterialDesc m;
                m.id = ParseNumber(w[0], *f, s);
                m.flags = ParseNumber(w[1], *f, s);
                m.idWord = static_cast<uint16_t>(m.id);
                if (!list.empty() && m.id <= list.back().id) s.Fail("game material ids go up", f->line);
                list.push_back(m);
            }
            c.file = c.stream = coltools::BuildGameMaterials(list);
        } else if (s.kind == "cob") {
            s.OnlyFields({"mesh", "box", "sphere", "materials", "material", "line"});
            cob_sections_.push_back(&s);  // built once every mesh is read
        } else if (s.kind == "cobset") {
            s.OnlyFields({"cob"});
            std::vector<uint32_t> cobs;
            for (const Field* f : s.All("cob")) cobs.push_back(ParseNumber(f->value, *f, s));
            if (cobs.empty() || cobs.size() > 8) s.Fail("a cob set holds 1 to 8 cobs");
            // A single cob is written as its key alone.
            c.file = c.stream = coltools::BuildCobSet(cobs, 255, cobs.size() == 1);
            c.refs = cobs;
        } else if (s.kind == "zonedef") {
            s.OnlyFields({"zone"});
            coltools::ZoneDefinitionDesc d;
            d.zones = ReadZones(s);
            for (size_t i = 0; i < d.zones.size(); ++i) d.zdeToZone[i] = static_cast<uint8_t>(i);
            both([&](Form form) { return coltools::BuildZoneDefinition(d, form); });
        } else if (s.kind == "zoneset") {
            s.OnlyFields({"definition", "zone"});
            const Field& f = s.Get("definition");
            const uint32_t def = ParseNumber(f.value, f, s);
            coltools::ZoneSetDesc d{.definitionKey = def, .shortForm = true};
            d.ownZones = ReadZones(s);
            if (!d.ownZones.empty()) {
                d.shortForm = false;
                for (size_t i = 0; i < d.ownZones.size(); ++i) {
                    d.slots.push_back(static_cast<uint8_t>(i));
                    d.ownMask |= static_cast<uint16_t>(1u << i);
                }
            }
            c.file = c.stream = coltools::BuildZoneSet(d);
            c.refs = {def};
        } else {
            ReadGrid(s, key);
        }
    }

    void ReadGrid(const Section& s, uint32_t key) {
        s.OnlyFields({"origin", "height", "blocks", "block_size", "window", "cost", "wall", "lock", "also"});
        coltools::GridDesc d;
        const std::vector<float> origin = ParseFloats(s.Get("origin"), s, 2);
        d.originX = origin[0];
        d.originY = origin[1];
        if (const Field* f = s.Find("height")) d.height = ParseFloats(*f, s, 1)[0];
        const std::vector<float> blocks = ParseFloats(s.Get("blocks"), s, 2);
        const std::vector<float> window = ParseFloats(s.Get("window"), s, 2);
        const int size = static_cast<int>(ParseFloats(s.Get("block_size"), s, 1)[0]);
        if (size < 1 || size > 127) s.Fail("\"block_size\" is 1 to 127");
        d.blocksX = static_cast<int16_t>(blocks[0]);
        d.blocksY = static_cast<int16_t>(blocks[1]);
        d.windowBlocksX = static_cast<int16_t>(window[0]);
        d.windowBlocksY = static_cast<int16_t>(window[1]);
        d.blockSize = static_cast<int8_t>(size);
        if (d.blocksX < 1 || d.blocksY < 1 || d.windowBlocksX < 1 || d.windowBlocksY < 1) s.Fail("a grid has blocks and a window");
        const int w = d.blocksX * size, h = d.blocksY * size;
        std::vector<uint8_t> cells(static_cast<size_t>(w * h));
        for (const Field& f : s.fields) {
            if (f.name != "cost" && f.name != "wall" && f.name != "lock") continue;
            const std::vector<float> r = ParseFloats(f, s, f.name == "cost" ? 5 : 4);
            const int x0 = static_cast<int>(r[0]), y0 = static_cast<int>(r[1]);
            const int x1 = static_cast<int>(r[2]), y1 = static_cast<int>(r[3]);
            if (x0 < 0 || y0 < 0 || x1 >= w || y1 >= h || x0 > x1 || y0 > y1) s.Fail("a rectangle lies on the grid", f.line);
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    uint8_t& cell = cells[static_cast<size_t>(y * w + x)];
                    if (f.name == "cost") cell = static_cast<uint8_t>((cell & 0x40) | (static_cast<int>(r[4]) & 0x1F));
                    else if (f.name == "wall") cell = static_cast<uint8_t>((cell & 0x40) | 0x20);
                    else cell |= 0x40;
                }
            }
        }
        const coltools::PackedGrid packed = coltools::PackGrid(cells, w, h, size);
        d.offsets = packed.offsets;
        d.blockDataKey = key + 2;
        Claim(key + 1, s, s.line);
        Claim(key + 2, s, s.line);
        auto& list = collision_[key];
        // "also = KEY": the list holds the grid of that [grid KEY] too (a
        // level above or below this one, joined to it by link cells).
        std::vector<coltools::GridListEntry> entries = {{key + 1}};
        list.refs = {key + 1};
        for (const Field* f : s.All("also")) {
            const uint32_t other = ParseNumber(f->value, *f, s);
            if (other == key) s.Fail("a grid list holds its own grid once", f->line);
            entries.push_back({other + 1});
            list.refs.push_back(other + 1);
            grid_also_.push_back({&s, f->line, other});
        }
        grid_keys_.insert(key);
        list.file = list.stream = coltools::BuildGridList(entries);
        CollisionFile& gri = collision_[key + 1];
        gri.s = &s;
        gri.file = coltools::BuildGri(d);
        gri.stream = coltools::BuildGri(d, Form::Stream);
        gri.refs = {key + 2};
        CollisionFile& data = collision_[key + 2];
        data.s = &s;
        data.file = data.stream = packed.data;
    }

    void BuildCobs() {
        for (const Section* sp : cob_sections_) {
            const Section& s = *sp;
            const uint32_t key = ParseNumber(s.args[0], Field{"key", s.args[0], s.line}, s);
            CollisionFile& c = collision_[key];
            coltools::CobDesc d;
            if (const Field* f = s.Find("mesh")) {
                const uint32_t mesh = ParseNumber(f->value, *f, s);
                auto m = mesh_descs_.find(mesh);
                if (m == mesh_descs_.end()) s.Fail("mesh " + Hex(mesh) + " is not described", f->line);
                d = coltools::CobFromMesh(m->second);
                coltools::FillNeighbours(d);
            } else if (const Field* f = s.Find("box")) {
                std::vector<float> b = ParseFloats(*f, s, 6);
                d.kind = 1;
                d.shape = {b[3], b[4], b[5], b[0], b[1], b[2]};
            } else if (const Field* f = s.Find("sphere")) {
                d.kind = 2;
                d.shape = ParseFloats(*f, s, 4);
            } else {
                s.Fail("a cob is a \"mesh\", a \"box\" or a \"sphere\"");
            }
            if (const Field* f = s.Find("materials")) {
                d.materialsKey = ParseNumber(f->value, *f, s);
                c.refs = {d.materialsKey};
            }
            if (const Field* f = s.Find("material")) {
                d.materialId = ParseNumber(f->value, *f, s);
                for (auto& e : d.elements) e.materialId = d.materialId;
            }
            // "line = start end [flags [direction [data [radius]]]]": a plain line
            // event (a ledge) in the cob's frame; the direction points away from the
            // wall (default straight up), the data word is the surface's sound value.
            for (const Field* f : s.All("line")) {
                const std::vector<std::string> w = Words(f->value);
                if (w.size() != 6 && w.size() != 7 && w.size() != 10 && w.size() != 11 && w.size() != 12)
                    s.Fail("\"line\" is x y z x y z [flags [dx dy dz [data [radius]]]]", f->line);
                universetools::LineEventDesc e;
                e.start = {std::stof(w[0]), std::stof(w[1]), std::stof(w[2])};
                e.end = {std::stof(w[3]), std::stof(w[4]), std::stof(w[5])};
                if (w.size() >= 7) e.flags = ParseNumber(w[6], *f, s);
                if (w.size() >= 10) e.normal = {std::stof(w[7]), std::stof(w[8]), std::stof(w[9])};
                if (w.size() >= 11) e.extra = ParseNumber(w[10], *f, s);
                // The thickness of a column, pole or rope.
                if (w.size() == 12) e.value = std::bit_cast<uint32_t>(std::stof(w[11]));
                d.lineEvents.push_back(e);
            }
            c.file = coltools::BuildCob(d);
            c.stream = coltools::BuildCob(d, Form::Stream);
        }
    }

    void ReadMesh(const Section& s) {
        s.OnlyFields({"box", "grid", "point", "uv", "element", "triangle", "color", "prebuilt"});
        meshtools::MeshDesc d;
        for (const Field& f : s.fields) {
            if (f.name == "box") {
                std::vector<float> b = ParseFloats(f, s, 6);
                meshtools::MeshDesc box = meshtools::BoxMesh((b[3] - b[0]) / 2, (b[4] - b[1]) / 2, (b[5] - b[2]) / 2);
                // Each corner's normal points away from the box's centre, so
                // that lit boxes are brighter on the side facing a light.
                for (size_t i = 0; i < box.points.size(); ++i) {
                    const auto& p = box.points[i];
                    const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    if (l > 0) box.normals[i] = {p[0] / l, p[1] / l, p[2] / l};
                }
                for (auto& p : box.points) {
                    p[0] += (b[0] + b[3]) / 2;
                    p[1] += (b[1] + b[4]) / 2;
                    p[2] += (b[2] + b[5]) / 2;
                }
                Append(d, box, s, f);
            } else if (f.name == "grid") {
                std::vector<float> g = ParseFloats(f, s, 2);
                if (g[1] < 1 || g[1] > 100 || g[0] <= 0) s.Fail("\"grid\" is SIZE and 1 to 100 cells", f.line);
                Append(d, meshtools::GridMesh(g[0], static_cast<uint32_t>(g[1])), s, f);
            } else if (f.name == "point") {
                std::vector<float> p = ParseFloats(f, s, 3);
                d.points.push_back({p[0], p[1], p[2]});
                d.normals.push_back({0, 0, 1});
            } else if (f.name == "uv") {
                std::vector<float> p = ParseFloats(f, s, 2);
                d.uvs.push_back({p[0], p[1]});
            } else if (f.name == "element") {
                d.elements.push_back({});
                d.elements.back().material = ParseNumber(f.value, f, s);
            } else if (f.name == "triangle") {
                if (d.elements.empty()) s.Fail("\"triangle\" follows an \"element\"", f.line);
                std::vector<std::string> w = Words(f.value);
                if (w.size() != 3) s.Fail("\"triangle\" takes three point numbers", f.line);
                meshtools::Triangle t;
                for (int i = 0; i < 3; ++i) {
                    const uint32_t n = ParseNumber(w[i], f, s);
                    if (n >= d.points.size()) s.Fail("point " + w[i] + " is not given before", f.line);
                    t.points[i] = t.uvs[i] = static_cast<uint16_t>(n);
                }
                d.elements.back().triangles.push_back(t);
            }
        }
        if (d.elements.empty() || d.points.empty()) s.Fail("a mesh needs points and an element");
        // "color = 0xAABBGGRR": every point's colour (lit colours are modulated by it).
        if (const Field* f = s.Find("color")) d.colors.assign(d.points.size(), ParseNumber(f->value, *f, s));
        if (!d.uvs.empty() && d.uvs.size() < d.points.size()) s.Fail("give a UV for every point, or none");
        const uint32_t key = Key(s);
        // "prebuilt = KEY": the renderer's vertex and index data (lit vertices
        // of kind 2, one per triangle corner), in the file of that key in the
        // archive and inline in the stream.
        if (const Field* f = s.Find("prebuilt")) {
            const uint32_t prebuilt_key = ParseNumber(f->value, *f, s);
            if (d.normals.size() != d.points.size()) s.Fail("\"prebuilt\" needs a normal for every point", f->line);
            meshtools::Prebuilt p = LitVertices(d);
            d.prebuiltKey = prebuilt_key;
            d.loadFlags = 1;
            prebuilt_files_[prebuilt_key] = meshtools::BuildPrebuilt(p);
            meshtools::MeshDesc streamed = d;
            streamed.inlinePrebuilt = p;
            mesh_descs_[key] = d;
            Graphic& g = graphics_[key];
            g.s = &s;
            g.file = meshtools::BuildMesh(d);
            g.stream = meshtools::BuildMesh(streamed, meshtools::Form::Stream);
            return;
        }
        mesh_descs_[key] = d;
        Graphic& g = graphics_[key];
        g.s = &s;
        g.file = meshtools::BuildMesh(d);
        g.stream = meshtools::BuildMesh(d, meshtools::Form::Stream);
    }

    // Vertices of kind 2 (position, normal, UV: 32 bytes), three per
    // triangle, and each element's triangles as indices into them.
    static meshtools::Prebuilt LitVertices(const meshtools::MeshDesc& d) {
        meshtools::Prebuilt p;
        p.kind = 2;
        p.size = 32;
        auto put = [&](float f) {
            uint32_t b;
            std::memcpy(&b, &f, 4);
            for (int i = 0; i < 4; ++i) p.vertices.push_back(static_cast<uint8_t>(b >> (8 * i)));
        };
        for (const meshtools::Element& e : d.elements) {
            std::vector<uint16_t>& list = p.indices.emplace_back();
            for (const meshtools::Triangle& t : e.triangles) {
                for (int c = 0; c < 3; ++c) {
                    const auto& pt = d.points.at(t.points[c]);
                    const auto& n = d.normals.at(t.points[c]);
                    const std::array<float, 2> uv = t.uvs[c] < d.uvs.size() ? d.uvs[t.uvs[c]] : std::array<float, 2>{};
                    for (float f : {pt[0], pt[1], pt[2], n[0], n[1], n[2], uv[0], uv[1]}) put(f);
                    list.push_back(static_cast<uint16_t>(p.count++));
                }
            }
        }
        return p;
    }

    static void Append(meshtools::MeshDesc& d, const meshtools::MeshDesc& part, const Section& s, const Field& f) {
        const auto base = static_cast<uint32_t>(d.points.size());
        if (base + part.points.size() > 0xFFFF) s.Fail("the mesh holds more than 65535 points", f.line);
        if (!d.uvs.empty() || d.points.empty()) {
            d.uvs.insert(d.uvs.end(), part.uvs.begin(), part.uvs.end());
        }
        const auto uv_base = static_cast<uint32_t>(d.uvs.size() - part.uvs.size());
        d.points.insert(d.points.end(), part.points.begin(), part.points.end());
        d.normals.insert(d.normals.end(), part.normals.begin(), part.normals.end());
        meshtools::Element e = part.elements.at(0);
        e.material = static_cast<uint32_t>(d.elements.size());
        for (meshtools::Triangle& t : e.triangles) {
            for (int i = 0; i < 3; ++i) {
                t.points[i] = static_cast<uint16_t>(t.points[i] + base);
                t.uvs[i] = static_cast<uint16_t>(t.uvs[i] + uv_base);
            }
        }
        d.elements.push_back(e);
    }

    // "[material KEY]": "color = ABGR" (an engine colour), "flags = N", and layers in order,
    // "layer = TEXTURE [FLAGS]" (texture -1 for none).
    // "[light KEY]": "kind" (omni, directional, spot, fog, ambient), "flags"
    // (names: Dynamic, On, Kept, NoSurface, Subtract, Exclusive; or a
    // number), "color" (an engine colour), "near", "far", "density" (fog) or
    // "angles = INNER OUTER" (spot, radians); a fog zone's "object = KEY x y z"
    // links and "box = min x y z max x y z" boxes (world space).
    void ReadLight(const Section& s) {
        s.OnlyFields({"kind", "flags", "color", "near", "far", "density", "angles", "object", "box"});
        gobjtools::LightDesc d;
        d.version = 9;
        static const std::pair<const char*, uint32_t> kinds[] = {
            {"omni", 0}, {"directional", 1}, {"spot", 2}, {"fog", 3}, {"ambient", 5}};
        const Field& kind = s.Get("kind");
        uint32_t k = 0xFF;
        for (const auto& [name, value] : kinds) {
            if (kind.value == name) k = value;
        }
        if (k == 0xFF) s.Fail("\"kind\" is omni, directional, spot, fog or ambient", kind.line);
        uint32_t flags = 0;
        if (const Field* f = s.Find("flags")) {
            static const std::pair<const char*, uint32_t> names[] = {{"Dynamic", 0x200}, {"On", 0x200000},
                                                                     {"Kept", 0x8000}, {"NoSurface", 0x10},
                                                                     {"Subtract", 0x80}, {"Exclusive", 0x4000}};
            for (const std::string& w : Words(f->value)) {
                uint32_t bit = 0;
                for (const auto& [name, value] : names) {
                    if (w == name) bit = value;
                }
                flags |= bit ? bit : ParseNumber(w, *f, s);
            }
        }
        d.flags = flags | 0x100 | k;
        if (const Field* f = s.Find("color")) d.color = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("near")) d.near_radius = ParseFloats(*f, s, 1)[0];
        if (const Field* f = s.Find("far")) d.far_radius = ParseFloats(*f, s, 1)[0];
        if (const Field* f = s.Find("density")) d.param_a = ParseFloats(*f, s, 1)[0];
        if (const Field* f = s.Find("angles")) {
            std::vector<float> a = ParseFloats(*f, s, 2);
            d.param_a = a[0];
            d.param_b = a[1];
        }
        for (const Field* f : s.All("object")) {
            if (k != 3) s.Fail("\"object\" links a fog zone", f->line);
            std::vector<std::string> w = Words(f->value);
            if (w.size() != 4) s.Fail("\"object\" is KEY x y z", f->line);
            gobjtools::LightFogObject o{};
            o.key = ParseNumber(w[0], *f, s);
            for (int i = 0; i < 3; ++i) o.point[i] = std::stof(w[1 + i]);
            d.objects.push_back(o);
        }
        for (const Field* f : s.All("box")) {
            if (k != 3) s.Fail("\"box\" belongs to a fog zone", f->line);
            std::vector<float> b = ParseFloats(*f, s, 6);
            gobjtools::LightFogBox box{};
            box.min = {b[0], b[1], b[2]};
            box.max = {b[3], b[4], b[5]};
            box.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            box.matrix_type = 0;
            d.boxes.push_back(box);
        }
        if (d.objects.size() > 8 || d.boxes.size() > 8) s.Fail("a fog zone holds at most 8 objects and 8 boxes");
        Graphic& g = graphics_[Key(s)];
        g.s = &s;
        g.file = gobjtools::BuildLightFile(d);
        d.stream = true;
        g.stream = gobjtools::BuildLightFile(d);
    }

    // "[text KEY]": a screen text of "chars" character places.
    void ReadText(const Section& s) {
        s.OnlyFields({"chars"});
        const Field& f = s.Get("chars");
        Graphic& g = graphics_[Key(s)];
        g.s = &s;
        g.file = g.stream = gobjtools::BuildTextObjectFile(ParseNumber(f.value, f, s));
    }

    // "[particles KEY]": a particle generator, its fields by name: "count",
    // "flags", "flags2", "shape", "velocity", "rate", "param = INDEX VALUE...",
    // "colors = BIRTH LIFE0 LIFE1 DEATH", "atlas = COLUMNS ROWS TICKS";
    // written at version 23.
    void ReadParticles(const Section& s) {
        s.OnlyFields({"count", "flags", "flags2", "shape", "velocity", "rate", "param", "colors", "atlas"});
        gobjtools::ParticleGeneratorDesc d;
        if (const Field* f = s.Find("count")) d.nb_particles = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("flags")) d.flags = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("flags2")) d.flags2 = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("shape")) d.emit_shape = static_cast<uint8_t>(ParseNumber(f->value, *f, s));
        if (const Field* f = s.Find("velocity")) d.velocity_mode = static_cast<uint8_t>(ParseNumber(f->value, *f, s));
        if (const Field* f = s.Find("rate")) d.emit_rate = ParseFloats(*f, s, 1)[0];
        for (const Field* f : s.All("param")) {
            std::vector<std::string> w = Words(f->value);
            if (w.size() < 2) s.Fail("\"param\" is INDEX VALUE...", f->line);
            const uint32_t first = ParseNumber(w[0], *f, s);
            if (first + w.size() - 1 > d.param.size()) s.Fail("parameters run from 0 to 30", f->line);
            for (size_t i = 1; i < w.size(); ++i) d.param[first + i - 1] = std::stof(w[i]);
        }
        if (const Field* f = s.Find("colors")) {
            std::vector<std::string> w = Words(f->value);
            if (w.size() != 4) s.Fail("\"colors\" is BIRTH LIFE0 LIFE1 DEATH", f->line);
            d.color_birth = ParseNumber(w[0], *f, s);
            d.color_life0 = ParseNumber(w[1], *f, s);
            d.color_life1 = ParseNumber(w[2], *f, s);
            d.color_death = ParseNumber(w[3], *f, s);
        }
        if (const Field* f = s.Find("atlas")) {
            std::vector<std::string> w = Words(f->value);
            if (w.size() != 3) s.Fail("\"atlas\" is COLUMNS ROWS TICKS", f->line);
            d.atlas_columns = static_cast<uint8_t>(ParseNumber(w[0], *f, s));
            d.atlas_rows = static_cast<uint8_t>(ParseNumber(w[1], *f, s));
            d.atlas_ticks = static_cast<uint8_t>(ParseNumber(w[2], *f, s));
        }
        Graphic& g = graphics_[Key(s)];
        g.s = &s;
        g.file = g.stream = gobjtools::BuildParticleGeneratorFile(d, 23);
    }

    // "[lod KEY]": "level = MESH THRESHOLD", finest first (at most six).
    void ReadLod(const Section& s) {
        s.OnlyFields({"level"});
        gobjtools::LodDesc d;
        std::vector<const Field*> levels = s.All("level");
        if (levels.empty() || levels.size() > 6) s.Fail("a level-of-detail selector has one to six levels");
        for (size_t i = 0; i < levels.size(); ++i) {
            std::vector<std::string> w = Words(levels[i]->value);
            if (w.size() != 2) s.Fail("\"level\" is MESH THRESHOLD", levels[i]->line);
            d.level_keys.push_back(ParseNumber(w[0], *levels[i], s));
            const uint32_t t = ParseNumber(w[1], *levels[i], s);
            if (t > 255) s.Fail("a threshold is a byte", levels[i]->line);
            d.thresholds[i] = static_cast<uint8_t>(t);
        }
        d.level_count = static_cast<uint8_t>(levels.size());
        Graphic& g = graphics_[Key(s)];
        g.s = &s;
        g.subs = d.level_keys;
        g.file = gobjtools::BuildLodFile(d);
        d.stream = true;
        g.stream = gobjtools::BuildLodFile(d);
    }

    void ReadMaterial(const Section& s) {
        s.OnlyFields({"color", "flags", "layer"});
        meshtools::MaterialDesc d;
        if (const Field* f = s.Find("color")) d.color = ParseNumber(f->value, *f, s);
        if (const Field* f = s.Find("flags")) d.flags = ParseNumber(f->value, *f, s);
        for (const Field* f : s.All("layer")) {
            std::vector<std::string> w = Words(f->value);
            if (w.empty() || w.size() > 2) s.Fail("\"layer\" is TEXTURE [FLAGS]", f->line);
            meshtools::Layer l;
            l.texture = w[0] == "-1" ? worldtools::kNoKey : ParseNumber(w[0], *f, s);
            if (w.size() == 2) l.flags = ParseNumber(w[1], *f, s);
            d.layers.push_back(l);
        }
        Graphic& g = graphics_[Key(s)];
        for (const meshtools::Layer& l : d.layers) {
            if (l.texture != worldtools::kNoKey) g.textures.push_back(l.texture);
        }
        g.s = &s;
        g.file = meshtools::BuildSingleMaterial(d);
        g.stream = meshtools::BuildSingleMaterial(d, meshtools::Form::Stream);
    }


    void AddWorld(archive::ArchiveWriter& writer, const World& w) const {
        writer.AddFile(w.key, worldtools::BuildWow(w.desc));
        writer.AddFile(w.object_list, worldtools::BuildObjectList(w.objects));
        for (uint32_t key : w.objects) writer.AddFile(key, Gao(objects_.at(key), Form::File));
    }

    // The world's stream holds its files in the order the loader reads them:
    // the world, its object list, then the objects in list order (a father
    // named before or after its child is found loaded by then), then the
    // script files the objects' instances bring.
    Bytes WorldStream(const World& w) const {
        archive::StreamWriter stream;
        stream.AddFile(w.key, worldtools::BuildWow(w.desc, Form::Stream));
        // The world queues its grid list before its object list; the list
        // queues its grid, read before the objects, and the grid its blocks,
        // read after them.
        const CollisionFile* grid_list = nullptr;
        if (auto c = collision_.find(w.desc.gridKey1); c != collision_.end()) {
            grid_list = &c->second;
            stream.AddFile(w.desc.gridKey1, grid_list->stream);
        }
        stream.AddFile(w.object_list, worldtools::BuildObjectList(w.objects, Form::Stream));
        // The network list, queued after the object list, is read before the
        // grid; its networks after the objects (their roots are found loaded).
        const NetworkFile* network_list = nullptr;
        if (auto n = networks_.find(w.desc.networkKey); n != networks_.end()) {
            network_list = &n->second;
            stream.AddFile(w.desc.networkKey, network_list->stream);
        }
        std::vector<uint32_t> grid_blocks;
        for (uint32_t gri : grid_list ? grid_list->refs : std::vector<uint32_t>{}) {
            const CollisionFile& g = collision_.at(gri);
            stream.AddFile(gri, g.stream);
            grid_blocks.insert(grid_blocks.end(), g.refs.begin(), g.refs.end());
        }
        // Then what the objects name, as the loader's queue reads it: each
        // object's graphic object, material, group, script instance and track
        // list in order, and what those name in turn behind them.
        std::vector<uint32_t> queued;
        for (uint32_t key : w.objects) {
            const Object& o = objects_.at(key);
            stream.AddFile(key, Gao(o, Form::Stream));
            for (uint32_t ref : {o.desc.visual.graphicKey, o.desc.visual.materialKey}) {
                if (ref != worldtools::kNoKey) queued.push_back(ref);
            }
            // The animation block's kit comes last in the base part.
            if (o.desc.actionKitKey != worldtools::kNoKey) queued.push_back(o.desc.actionKitKey);
            if (o.desc.groupKey) queued.push_back(o.desc.groupKey);
            if (o.desc.instanceKey != worldtools::kNoKey) queued.push_back(o.desc.instanceKey);
            if (o.desc.eventTracksKey != worldtools::kNoKey) queued.push_back(o.desc.eventTracksKey);
            if (o.desc.waypointKey != worldtools::kNoKey) queued.push_back(o.desc.waypointKey);
            if (o.desc.lightKey != worldtools::kNoKey) queued.push_back(o.desc.lightKey);
            // The modifier chain's references follow the light's.
            for (const ModifierSpec& m : o.modifiers) {
                if (m.type != "GlowHalo") continue;
                const uint32_t material = KeyParam(m, *o.s, "material", worldtools::kNoKey);
                if (material != worldtools::kNoKey) queued.push_back(material);
            }
            for (uint32_t ref : {o.desc.collisionKey, o.desc.cobSetKey}) {
                if (ref != worldtools::kNoKey && ref) queued.push_back(ref);
            }
        }
        for (uint32_t key : network_list ? network_list->refs : std::vector<uint32_t>{}) {
            stream.AddFile(key, networks_.at(key).stream);
        }
        for (uint32_t key : grid_blocks) stream.AddFile(key, collision_.at(key).stream);
        std::set<uint32_t> read = UniverseScripts();
        std::vector<uint32_t> graphics;
        AddScripts(stream, queued, read, &graphics);
        // Once the world is in, each animated object takes over its skeleton
        // as it is activated: its bone table, then its skeleton group (whose
        // members are objects of the world, loaded by then).
        for (uint32_t key : w.objects) {
            const Object& o = objects_.at(key);
            if (!(o.desc.identity & kAnims)) continue;
            std::vector<uint32_t> handed;
            for (size_t i = 1; i < 3; ++i) {
                if (o.desc.animWords[i] && o.desc.animWords[i] != worldtools::kNoKey) handed.push_back(o.desc.animWords[i]);
            }
            AddScripts(stream, handed, read, &graphics);
        }
        AddTextures(stream, graphics);
        return stream.Finish();
    }

    // The textures of the world's materials, as the world texture pass reads
    // them once the world is in: each texture's description, by key, then the
    // raw textures of the paletted ones; their palettes, by key; each
    // texture's pixels (a paletted one's from its raw texture), a font's
    // followed by its descriptor; the raw textures' pixels once more; then
    // the mark that ends the textures.
    void AddTextures(archive::StreamWriter& stream, const std::vector<uint32_t>& graphics) const {
        std::vector<uint32_t> textures, palettes;
        auto add = [](std::vector<uint32_t>& to, uint32_t key) {
            if (std::find(to.begin(), to.end(), key) == to.end()) to.push_back(key);
        };
        for (uint32_t g : graphics) {
            for (uint32_t t : graphics_.at(g).textures) {
                if (textures_.count(t)) add(textures, t);
            }
        }
        // The pass reads the textures in the order of its pending list, which
        // keeps them sorted by key (not in the order the materials named them).
        std::sort(textures.begin(), textures.end());
        const size_t named = textures.size();
        std::map<uint32_t, uint32_t> raw_of;
        // Preparing a texture adds what it shows through at the end of the
        // pass's list, which the pass prepares in its turn.
        for (size_t i = 0; i < textures.size(); ++i) {
            for (const Paletted& p : paletted_) {
                if (p.key != textures[i]) continue;
                raw_of[p.key] = p.raw;
                add(textures, p.raw);
                add(palettes, p.palette);
            }
            if (auto a = animated_frames_.find(textures[i]); a != animated_frames_.end()) {
                for (const texturetools::Frame& frame : a->second) {
                    if (textures_.count(frame.key)) add(textures, frame.key);
                }
            }
        }
        // Procedural textures compute their pixels and animated ones show
        // their frames' textures: neither has pixels of its own to read.
        auto has_pixels = [&](uint32_t key) {
            const uint8_t type = textures_.at(key).first.type;
            return type != texturetools::kProcedural && type != texturetools::kAnimated;
        };
        auto texture = [&](uint32_t key) {
            const auto& [trailer, body] = textures_.at(key);
            // An animated texture's frame list is shorter in a stream.
            if (auto a = animated_frames_.find(key); a != animated_frames_.end()) {
                stream.AddFile(key, texturetools::BuildTextureStreamFile(key, trailer,
                                                                         texturetools::BuildAnimated(0, a->second, true)));
                return;
            }
            stream.AddFile(key, texturetools::BuildTextureStreamFile(key, trailer, body));
        };
        for (uint32_t t : textures) texture(t);
        std::sort(palettes.begin(), palettes.end());
        for (uint32_t p : palettes) {
            worldtools::ByteWriter file;
            file.U32(p);
            file.Bytes(texture_files_.at(p));
            stream.AddFile(p, file.take());
        }
        for (size_t i = 0; i < named; ++i) {
            if (!has_pixels(textures[i])) continue;
            const uint32_t pixels = raw_of.count(textures[i]) ? raw_of[textures[i]] : textures[i];
            texture(pixels);
            // A font's pixels bring its descriptor, which the pass reads next.
            const texturetools::Trailer& t = textures_.at(pixels).first;
            if ((t.flags & texturetools::kFlagFont) && texture_files_.count(t.word4)) {
                worldtools::ByteWriter file;
                file.U32(t.word4);
                file.Bytes(texture_files_.at(t.word4));
                stream.AddFile(t.word4, file.take());
            }
        }
        // A display that shows palettes itself uploads the raw textures after
        // all the others, as the pass appended them: their pixels again, which
        // the pass skips when it expanded them in the paletted ones' places.
        for (size_t i = 0; i < named; ++i) {
            if (raw_of.count(textures[i])) texture(raw_of[textures[i]]);
        }
        // Frames that no material names come last, as the pass added them.
        for (size_t i = named; i < textures.size(); ++i) {
            bool raw = false;
            for (const auto& [paletted, r] : raw_of) raw |= r == textures[i];
            if (!raw && has_pixels(textures[i])) texture(textures[i]);
        }
        worldtools::ByteWriter end;
        end.U32(kTextureStreamEnd);
        stream.AddFile(kTextureStreamEnd, end.take());
    }

    static Bytes TextList(const std::vector<uint32_t>& banks) {
        std::vector<universetools::ListEntry> entries;
        for (uint32_t b : banks) entries.push_back({b, universetools::kTypeTxg});
        return universetools::BuildTextList(entries);
    }

    static Bytes BankFile(const Bank& b, Form form) {
        std::vector<universetools::BankLanguage> entries;
        for (int language = 0; language < kLanguageCount; ++language) {
            entries.push_back({b.OffsetsKey(language), b.TextKey(language)});
        }
        return universetools::BuildTextBank(entries, form,
                                            universetools::TextOffsetsFileLength(b.texts[0].size()));
    }

    void AddBank(archive::ArchiveWriter& writer, const Bank& b) const {
        writer.AddFile(b.key, BankFile(b, Form::File));
        for (int language = 0; language < kLanguageCount; ++language) {
            universetools::TextFile t = universetools::BuildTexts(b.texts[language]);
            writer.AddFile(b.OffsetsKey(language), universetools::BuildTextOffsets(t.offsets, Form::File));
            writer.AddFile(b.TextKey(language), t.data);
        }
    }

    // A list's text stream for one language, in the loader's order: the list,
    // its banks, each bank's offsets and texts; then the same for the common
    // list, which the first texts loaded bring along. A bank already read in
    // the stream is found loaded and not read again.
    Bytes TextStream(uint32_t list, int language) const {
        archive::StreamWriter stream;
        std::set<uint32_t> read;
        auto add_list = [&](uint32_t key) {
            const std::vector<uint32_t>& banks = text_lists_.at(key).second;
            stream.AddFile(key, TextList(banks));
            std::vector<const Bank*> fresh;
            for (uint32_t b : banks) {
                if (!read.insert(b).second) continue;
                fresh.push_back(&banks_.at(b));
                stream.AddFile(b, BankFile(banks_.at(b), Form::Stream));
            }
            for (const Bank* b : fresh) {
                universetools::TextFile t = universetools::BuildTexts(b->texts[language]);
                stream.AddFile(b->OffsetsKey(language), universetools::BuildTextOffsets(t.offsets, Form::Stream));
                stream.AddFile(b->TextKey(language), t.data);
            }
        };
        add_list(list);
        if (list != kCommonTextList) add_list(kCommonTextList);
        return stream.Finish();
    }

    // The worlds of a list as the loader expands it, main world last; `reads`
    // receives the list files in the order the expansion reads them.
    std::vector<uint32_t> ExpandList(uint32_t key, std::vector<uint32_t>* reads) const {
        std::set<uint32_t> worlds;
        std::vector<uint32_t> path;
        std::function<uint32_t(uint32_t)> expand = [&](uint32_t list) -> uint32_t {
            reads->push_back(list);
            path.push_back(list);
            uint32_t main = worldtools::kNoKey, last = worldtools::kNoKey;
            for (const universetools::ListEntry& e : lists_.at(list).second) {
                if (e.type == universetools::kTypeWow) {
                    worlds.insert(e.key);
                    main = e.key;
                } else if (e.key != list) {
                    main = worldtools::kNoKey;
                }
            }
            for (const universetools::ListEntry& e : lists_.at(list).second) {
                if (e.type != universetools::kTypeWol || e.key == list) continue;
                if (std::find(path.begin(), path.end(), e.key) != path.end()) {
                    lists_.at(list).first->Fail("world list " + Hex(e.key) + " names this list back");
                }
                last = expand(e.key);
            }
            path.pop_back();
            return main != worldtools::kNoKey ? main : last;
        };
        const uint32_t main = expand(key);
        std::vector<uint32_t> out;
        for (uint32_t w : worlds) {
            if (w != main) out.push_back(w);
        }
        if (main != worldtools::kNoKey) out.push_back(main);
        return out;
    }

    uint32_t universe_ = 0;
    uint32_t universe_model_ = 0, universe_vars_ = 0;
    // Script files (instances, models, variable sets, functions) by key.
    struct ScriptFile {
        const Section* s = nullptr;
        Bytes file, stream;  // archive form, stream form
        // The keys its loader queues, in order.
        std::vector<uint32_t> refs;
        bool instance = false;
    };
    std::map<uint32_t, ScriptFile> scripts_;
    std::map<uint32_t, Group> groups_;
    struct TrackListFile {
        const Section* s = nullptr;
        Bytes file, stream;
    };
    std::map<uint32_t, TrackListFile> track_lists_;
    // Action kits, actions and bone tables: both forms and what loading each
    // queues (a kit its actions; an action each item's animations and bone
    // table).
    struct AnimationFile {
        const Section* s = nullptr;
        Bytes file, stream;
        std::vector<uint32_t> refs;
        uint32_t count = 0;             // a kit's slots
        std::vector<uint16_t> targets;  // an action's transition actions
    };
    std::map<uint32_t, AnimationFile> animation_files_;
    std::map<uint32_t, const Section*> claimed_;
    std::map<uint32_t, std::pair<const Section*, std::vector<universetools::ListEntry>>> lists_;
    std::map<uint32_t, World> worlds_;
    std::map<uint32_t, Object> objects_;
    struct Graphic {
        const Section* s = nullptr;
        Bytes file, stream;
        std::vector<uint32_t> subs;  // of a multi-material
        std::vector<uint32_t> textures;  // a single material's layer textures
    };
    std::map<uint32_t, Graphic> graphics_;
    std::map<uint32_t, meshtools::MeshDesc> mesh_descs_;
    std::map<uint32_t, Bytes> prebuilt_files_;  // a mesh's vertex and index data (archive form)
    // Collision and grid files: both forms and what loading each queues.
    struct CollisionFile {
        const Section* s = nullptr;
        Bytes file, stream;
        std::vector<uint32_t> refs;
    };
    std::map<uint32_t, CollisionFile> collision_;
    struct GridAlso {
        const Section* s;
        int line;
        uint32_t grid;
    };
    std::vector<GridAlso> grid_also_;
    std::set<uint32_t> grid_keys_;
    // Network lists, networks and waypoint links: both forms; a list's refs
    // are its networks.
    struct NetworkFile {
        const Section* s = nullptr;
        Bytes file, stream;
        std::vector<uint32_t> refs;
    };
    std::map<uint32_t, NetworkFile> networks_;
    std::vector<const Section*> cob_sections_;
    std::vector<uint32_t> object_order_;
    std::map<uint32_t, std::pair<const Section*, std::vector<uint32_t>>> text_lists_;
    std::map<uint32_t, Bank> banks_;
    struct Paletted {
        const Section* s;
        uint32_t key, raw, palette;
    };
    std::map<uint32_t, std::pair<texturetools::Trailer, texturetools::Bytes>> textures_;
    std::map<uint32_t, std::pair<uint16_t, uint16_t>> sizes_;
    std::vector<Paletted> paletted_;
    std::vector<std::pair<const Section*, uint32_t>> fontdesc_refs_;
    std::set<uint32_t> palettes_, fontdescs_;
    std::map<uint32_t, texturetools::Bytes> texture_files_;
    std::vector<std::pair<const Section*, uint32_t>> video_refs_;
    std::map<uint32_t, std::vector<texturetools::Frame>> animated_frames_;  // an animated texture's frames, in order
    std::set<uint32_t> videos_;
};

}  // namespace

Bytes BuildEngineArchive(const std::vector<Section>& manifest) { return ArchiveBuilder(manifest).Build(); }

// ---------------------------------------------------------------- data pack

// menu67: the menu packages of the sample, taken as they are written.
namespace {
void AddMenuPackages(qartools::DataPackWriter& pack, const std::string& menu_dir) {
    if (menu_dir.empty() || !fs::is_directory(menu_dir)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(menu_dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = "menu/";
        for (char c : file.filename().string()) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        pack.Add(name, std::move(bytes));
    }
}
}  // namespace

// menu68b: the looks of the sample menus, made here rather than kept as
// files: the font of the texts and the textures of the menu materials.
namespace {
uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A dark veil over the game, deeper towards the bottom.
Bytes MenuBackdrop() {
    constexpr uint32_t w = 64, h = 64;
    std::vector<uint32_t> px(w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) px[y * w + x] = Argb(120 + static_cast<int>(y), 8, 16, 34 + static_cast<int>(y / 4));
    }
    return qartools::BuildTga(w, h, px, {});
}

// The panel behind a page's buttons: slate with a light rim.
Bytes MenuPanel() {
    constexpr int w = 64, h = 64;
    std::vector<uint32_t> px(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            px[static_cast<size_t>(y * w + x)] =
                edge == 0 ? Argb(255, 200, 210, 230) : edge == 1 ? Argb(230, 90, 100, 130) : Argb(215, 28, 36, 56 + y / 2);
        }
    }
    return qartools::BuildTga(w, h, px, {});
}

// A button bar, light at the top, with cut corners; the template tints it by
// its state.
Bytes MenuButton() {
    constexpr int w = 128, h = 32;
    std::vector<uint32_t> px(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            const int shade = 230 - y * 3;
            uint32_t c = Argb(255, shade, shade, shade);
            if (dx + dy < 3) c = 0;
            else if (dx == 0 || dy == 0 || dx + dy == 3) c = Argb(255, 255, 255, 255);
            px[static_cast<size_t>(y * w + x)] = c;
        }
    }
    return qartools::BuildTga(w, h, px, {});
}

// A save point's picture: flat colour with its number in large blocks.
Bytes SavePointPicture(uint32_t number, uint32_t colour) {
    constexpr uint32_t w = 64, h = 64;
    // Digits of 3 x 5 cells, a row of three bits each, top row first.
    static const uint16_t digits[10] = {0x7B6F, 0x2492, 0x73E7, 0x79E7, 0x49ED, 0x79CF, 0x7BCF, 0x4927, 0x7BEF, 0x79EF};
    std::vector<uint32_t> px(w * h, colour);
    const uint32_t tens = number / 10 % 10, ones = number % 10;
    auto draw = [&](uint32_t digit, uint32_t left) {
        for (uint32_t row = 0; row < 5; ++row) {
            for (uint32_t col = 0; col < 3; ++col) {
                if (!(digits[digit] >> (row * 3 + col) & 1)) continue;
                for (uint32_t y = 0; y < 6; ++y) {
                    for (uint32_t x = 0; x < 6; ++x) px[(17 + row * 6 + y) * w + left + col * 6 + x] = 0xFFFFFFFFu;
                }
            }
        }
    };
    draw(tens, 11);
    draw(ones, 35);
    return qartools::BuildDds(21, w, h, {qartools::PixelsAsBgra(px)});
}

void AddMenuLooks(qartools::DataPackWriter& pack) {
    pack.Add("menu/texture/savepoints/sp_00.dds", SavePointPicture(0, 0xFF2E6A4Fu));
    pack.Add("menu/texture/savepoints/sp_01.dds", SavePointPicture(1, 0xFF6A3A2Eu));
    pack.Add("menu/fonts/sample.mft", qartools::BuildMenuFont(qartools::SampleMenuFont("Sample")));
    pack.Add("menu/texture/backdrop.tga", MenuBackdrop());
    pack.Add("menu/texture/panel.tga", MenuPanel());
    pack.Add("menu/texture/button.tga", MenuButton());
}
}  // namespace

Bytes BuildDataPack(const std::vector<Section>& local_settings, const std::vector<Section>& gamepads,
                    const std::string& menu_dir) {
    qartools::LocalSettingsText text;
    for (const Section& s : local_settings) {
        text.Section(s.header);
        for (const Field& f : s.fields) text.Key(f.name, Unquote(f, s));
    }
    std::vector<PCGamepadDesc> pads;
    for (const Section& s : gamepads) {
        if (s.kind != "gamepad") s.Fail("unknown section [" + s.kind + "]");
        s.OnlyFields({"vendor", "product", "scale", "controls"});
        PCGamepadDesc d{};
        const Field& vendor = s.Get("vendor");
        const Field& product = s.Get("product");
        uint32_t v = ParseNumber(vendor.value, vendor, s), p = ParseNumber(product.value, product, s);
        if (v > 0xFFFF || p > 0xFFFF) s.Fail("vendor and product are 16-bit numbers");
        d.uw_VendorId = static_cast<uint16_t>(v);
        d.uw_ProductId = static_cast<uint16_t>(p);
        d.f_Scale = ParseFloats(s.Get("scale"), s, 1)[0];
        const Field& controls = s.Get("controls");
        std::vector<std::string> words = Words(controls.value);
        if (words.size() != sizeof d.auc_Controls) {
            s.Fail("\"controls\" lists " + std::to_string(sizeof d.auc_Controls) + " controls", controls.line);
        }
        for (size_t i = 0; i < words.size(); ++i) {
            uint32_t c = ParseNumber(words[i], controls, s);
            if (c > 255) s.Fail("a control is a number from 0 to 255", controls.line);
            d.auc_Controls[i] = static_cast<uint8_t>(c);
        }
        pads.push_back(d);
    }
    qartools::DataPackWriter pack;
    pack.Add("qar4pclocal.dat", text.Text());
    pack.Add("gamepads.dat", qartools::BuildGamepads(pads));
    AddMenuFiles(pack, menu_dir);
    return pack.BuildSingle();
}

std::string FrontEndStarterManifest() {
    return R"(
[object 0x04001000]
world = 0x03000020
name = "FrontEndStarter"
identity = BaseObject ExtendedObject Msg AI
position = 0 0 -40
box = -0.1 -0.1 -0.1 0.1 0.1 0.1
script = 0x07A00F00

[instance 0x07A00F00]
model = 0x07A00F01

[model 0x07A00F01]
file = 0x07A00F02 .ova
file = 0x07A00F03 .ofc

[varset 0x07A00F02]
var = int Menu 0                # offset 0: its script menu
var = int Told 0                # offset 4: the id of the last message
track0 = 0x07A00F03

[function 0x07A00F03]
node = "var int 0"
node = "text 0x0B0041D2 0"      # the front end's menu name
node = "func 13501"
node = "func 16102"             # a script menu of this object
node = "kw assign"
node = "var int 0"
node = "const int 0"
node = "const int 0"
node = "func 16130"             # started: the front end shows its page
node = "listen:"
node = "func 8060"              # messages in the box
node = "kw jf @wait"
node = "var int 4"
node = "func 8051"              # the newest, taken out of the box
node = "field 522"              # its id
node = "kw assign"
node = "var int 4"
node = "const int 999"          # a new game
node = "kw eq"
node = "kw jt @close"
node = "var int 4"
node = "const int 2007"         # the credits
node = "kw eq"
node = "kw jt @close"
node = "kw jump @listen"
node = "wait:"
node = "kw resume @listen"
node = "close:"
node = "var int 0"
node = "const int 0"
node = "func 16131"             # its menu closes; the harbour goes on
node = "done:"
node = "kw resume @done"
)";
}

void AddMenuFiles(qartools::DataPackWriter& pack, const std::string& menu_dir) {
    AddMenuPackages(pack, menu_dir);
    if (!menu_dir.empty() && fs::is_directory(menu_dir)) AddMenuLooks(pack);
}

// ---------------------------------------------------------------- sound packs, INI files

// A "[project PACK ENTRY]" section: the sound project written into that pack.
qartools::SoundProject ParseSoundProject(const Section& s) {
    s.OnlyFields({"kind", "stream_cap", "bank_set", "default_pairs", "roll_off", "toc"});
    qartools::SoundProject p;
    p.load_kind = Unquote(s.Get("kind"), s);
    if (p.load_kind != "BANK" && p.load_kind != "MAP ") s.Fail("kind is \"BANK\" or \"MAP \"");
    if (const Field* f = s.Find("stream_cap")) p.stream_cap = ParseNumber(f->value, *f, s);
    for (const Field* f : s.All("bank_set")) {
        std::vector<std::string> w = Words(f->value);
        if (w.empty()) s.Fail("bank_set = NAME BANK...", f->line);
        p.bank_sets.push_back({w[0], std::vector<std::string>(w.begin() + 1, w.end())});
    }
    if (const Field* f = s.Find("default_pairs")) {
        std::vector<float> v = ParseFloats(*f, s, 12);
        for (int k = 0; k < 6; ++k) {
            p.default_first[k] = static_cast<uint32_t>(static_cast<int32_t>(v[2 * k] * 65536.0f));
            p.default_second[k] = static_cast<uint32_t>(v[2 * k + 1]);
        }
    }
    if (const Field* f = s.Find("roll_off")) {
        std::vector<float> v = ParseFloats(*f, s, 4);
        for (int k = 0; k < 4; ++k) p.roll_off[k] = v[k] == -1.0f ? -1 : static_cast<int32_t>(v[k] * 65536.0f);
    }
    for (const Field* f : s.All("toc")) {
        std::vector<std::string> w = Words(f->value);
        if (w.empty() || w.size() > 2 || (w.size() == 2 && w[1] != "localised")) {
            s.Fail("toc = NAME [localised]", f->line);
        }
        p.toc.push_back({w[0], w.size() == 2});
    }
    return p;
}

void WriteSoundPacks(const std::vector<Section>& manifest, const std::string& folder) {
    std::map<std::string, qartools::PackFileWriter> packs;
    for (const Section& s : manifest) {
        if (s.kind == "project" || s.kind == "music" || s.kind == "multitrack" || s.kind == "bank") continue;
        if (s.kind != "pack" || s.args.size() != 1) s.Fail("expected [pack BASE]");
        qartools::PackFileWriter& writer = packs[s.args[0]];
        for (const Field& f : s.fields) writer.Add(f.name, std::string_view(Unquote(f, s)));
    }
    for (const Section& s : manifest) {
        if (s.kind != "project") continue;
        if (s.args.size() != 2 || !packs.count(s.args[0])) s.Fail("expected [project BASE ENTRY] after its [pack BASE]");
        packs[s.args[0]].Add(s.args[1], qartools::BuildSoundProject(ParseSoundProject(s)));
    }
    // The music: the harbour's phrase as a streamed ADPCM file, the theme's
    // two tracks as a multitrack file (PCM and ADPCM).
    for (const Section& s : manifest) {
        if (s.kind != "music" && s.kind != "multitrack") continue;
        if (s.args.size() != 2 || !packs.count(s.args[0])) s.Fail("expected [" + s.kind + " BASE ENTRY] after its [pack BASE]");
        s.OnlyFields({});
        if (s.kind == "music") {
            packs[s.args[0]].Add(s.args[1], qartools::EncodeAdpcm(qartools::HarbourPhrase(), 1));
        } else {
            std::vector<std::vector<int16_t>> t = qartools::ThemeTracks();
            packs[s.args[0]].Add(s.args[1], qartools::WriteMultiTrack({qartools::SplitTrack(qartools::PcmBytes(t[0]), 1),
                                                                       qartools::SplitTrack(qartools::EncodeAdpcm(t[1], 1), 2)},
                                                                      8192));
        }
    }
    // The harbour's sound bank.
    for (const Section& s : manifest) {
        if (s.kind != "bank") continue;
        if (s.args.size() != 2 || !packs.count(s.args[0])) s.Fail("expected [bank BASE ENTRY] after its [pack BASE]");
        s.OnlyFields({});
        packs[s.args[0]].Add(s.args[1], qartools::BuildSoundBank(qartools::HarbourBank()));
    }
    for (const auto& [base, writer] : packs) {
        std::string error;
        if (!writer.Write(folder + "/" + base, &error)) throw std::runtime_error(error);
    }
}

void WriteIni(const std::vector<Section>& manifest, const std::string& path) {
    const std::string fresh = path + ".new";
    fs::remove(fresh);
    for (const Section& s : manifest) {
        for (const Field& f : s.fields) {
            if (!plat::WriteProfileString(fresh, s.header, f.name.c_str(), Unquote(f, s).c_str())) {
                throw std::runtime_error(fresh + ": cannot be written");
            }
        }
    }
    fs::rename(fresh, path);
}

// ---------------------------------------------------------------- game folder

namespace {

// Written beside the old file and moved over it, so that a running game or a
// failed write never sees half a file.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(fresh + ": cannot be written");
    }
    fs::rename(fresh, path);
}

// [movie PATH]: a movie of the game folder (frames, width, height, fps, and
// one sound track per tone of "tones", in hertz). Its pictures are a bar
// that sweeps down a coloured ground, so that every picture differs.
std::vector<std::pair<std::string, Bytes>> BuildMovies(const std::vector<Section>& manifest) {
    std::vector<std::pair<std::string, Bytes>> movies;
    for (const Section& s : manifest) {
        if (s.kind != "movie" || s.args.size() != 1) s.Fail("expected [movie PATH]");
        s.OnlyFields({"frames", "width", "height", "fps", "tones", "luma"});
        videotools::MovieDesc desc;
        auto number = [&](const char* name, int fallback) {
            const Field* f = s.Find(name);
            return f ? static_cast<int>(ParseNumber(f->value, *f, s)) : fallback;
        };
        desc.frames = number("frames", 50);
        desc.width = number("width", 320);
        desc.height = number("height", 240);
        desc.fps = number("fps", 25);
        const int luma = number("luma", 160);
        if (desc.frames < 1 || desc.width < 16 || desc.height < 16 || desc.fps < 1 || luma > 235)
            s.Fail("a movie needs frames, fps, a size of at least 16 and a luma up to 235");
        if (const Field* f = s.Find("tones")) {
            for (const std::string& w : Words(f->value)) desc.tones.push_back(static_cast<int>(ParseNumber(w, *f, s)));
        }
        const int frames = desc.frames;
        desc.draw = [luma, frames](int n, videotools::Picture& p) {
            p.Fill(static_cast<uint8_t>(luma), 90, 170);
            const int bar = p.height * n / frames;
            for (int r = bar; r < std::min(p.height, bar + p.height / 8); ++r)
                std::memset(p.y + r * p.y_stride, 235, static_cast<size_t>(p.width));
        };
        try {
            movies.emplace_back(s.args[0], videotools::WriteMovie(desc));
        } catch (const std::runtime_error& e) {
            s.Fail(e.what());
        }
    }
    return movies;
}

void CopyProgram(const std::string& from, const std::string& to) {
    const std::string fresh = to + ".new";
    fs::copy_file(from, fresh, fs::copy_options::overwrite_existing);
    fs::rename(fresh, to);
}

}  // namespace

void BuildGameFolder(const std::string& manifest_dir, const std::string& game_dir,
                     const std::string& program_dir, uint32_t universe_model) {
    auto manifest = [&](const char* name) { return LoadManifest(manifest_dir + "/" + name); };
    std::vector<Section> tarvo = manifest("Tarvo.txt");
    if (universe_model) {
        auto universe = std::find_if(tarvo.begin(), tarvo.end(), [](const Section& s) { return s.kind == "universe"; });
        if (universe == tarvo.end()) throw ManifestError(manifest_dir + "/Tarvo.txt: no [universe] to give a model");
        std::erase_if(universe->fields, [](const Field& f) { return f.name == "model" || f.name == "vars"; });
        universe->fields.push_back({"model", Hex(universe_model), universe->line});
    }
    // Everything is built before anything is written: a manifest error leaves
    // the folder as it was.
    const Bytes engine = BuildEngineArchive(tarvo);
    const Bytes pack = BuildDataPack(manifest("qar4pclocal.txt"), manifest("gamepads.txt"), manifest_dir + "/menu");
    const std::vector<Section> sound = manifest("Sound.txt"), hardware = manifest("Hardware.txt"),
                               ruxa = manifest("RUXA.txt");
    // The movies are optional: a folder without them plays none.
    const auto movies =
        BuildMovies(fs::exists(manifest_dir + "/Movies.txt") ? manifest("Movies.txt") : std::vector<Section>{});
    // The game stops without either sound pack (400, 401), and an INI file
    // without a setting would not be written at all.
    for (const char* base : {"Sound/Sound", "Sound/SoundLocal"}) {
        bool found = std::any_of(sound.begin(), sound.end(), [base](const Section& s) {
            return s.kind == "pack" && s.args.size() == 1 && s.args[0] == base;
        });
        if (!found) {
            throw ManifestError(manifest_dir + "/Sound.txt: no [pack " + base + "]: the game needs " + base +
                                ".BIG and " + base + ".FAT");
        }
    }
    for (const auto& [name, sections] : {std::pair{"Hardware.txt", &hardware}, std::pair{"RUXA.txt", &ruxa}}) {
        bool any = std::any_of(sections->begin(), sections->end(), [](const Section& s) { return !s.fields.empty(); });
        if (!any) throw ManifestError(manifest_dir + "/" + name + ": holds no setting");
    }

    fs::create_directories(game_dir);
    // The game writes profiles into this folder but never makes it.
    fs::create_directories(game_dir + "/Profiles");
    WriteBytes(game_dir + "/Tarvo.BF", engine);
    WriteBytes(game_dir + "/QARData.BF", pack);
    WriteSoundPacks(sound, game_dir);
    WriteIni(hardware, game_dir + "/Hardware.INI");
    // The sound options lie in the sound engine's soft directory.
    fs::create_directories(game_dir + "/Sound");
    WriteIni(ruxa, game_dir + "/Sound/RUXA.INI");
    for (const auto& [path, bytes] : movies) {
        fs::create_directories(fs::path(game_dir + "/" + path).parent_path());
        WriteBytes(game_dir + "/" + path, bytes);
    }
    for (const char* program : {"QAR", "TarvoOfOstrel"}) {
        CopyProgram(program_dir + "/" + program, game_dir + "/" + program);
    }
}

}  // namespace samplegame
