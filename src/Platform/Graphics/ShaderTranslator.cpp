/*
 * Translates shader assembly (vs_1_1 and ps.1.1) into the body of a GLSL function, qar_vs or
 * qar_ps, that the program builder wraps. The text is first parsed into a list of instructions;
 * each is then checked and emitted in order. A result goes into a temporary of its own, and the
 * assignment to the real register is queued, so that a pair of co-issued instructions can read
 * before either writes. Declarations and constants seen so far decide how later operands are
 * spelled, so order in the source matters. The first error stops the work and is reported with its
 * line.
 */
#include "Platform/Graphics/ShaderTranslator.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "Platform/Graphics/GfxTypes.h"

namespace gfx {
namespace {

// Register files of the two shader models.
constexpr int kVsTemps = 12;
// Run spells out the temporaries, texture registers and colours as GLSL locals, so these limits
// and the locals declared there must change together.
constexpr int kVsInputs = 16;
constexpr int kVsConstants = 256;
constexpr int kVsTexOutputs = 8;  // oT0-oT7; the device draws with four
constexpr int kPsTemps = 2;
constexpr int kPsTextures = 4;
constexpr int kPsConstants = 8;
constexpr int kPsColours = 2;

// Input means a vertex attribute in a vertex shader but one of the two interpolated colours in a
// pixel shader.
enum class RegKind { Temp, Input, Const, Texture, Address, OutPos, OutColour, OutTex, OutFog, OutPts };

// One parsed register reference. A source fills swizzle and a destination fills mask; the other
// keeps its default.
struct Operand {
    bool negate = false;
    RegKind kind = RegKind::Temp;
    // For bracketed constants this is the sum of the literal terms: c[a0.x + 4 + 1] gives 5 with
    // relative set.
    int index = 0;
    bool relative = false;  // c[a0.x + index]
    std::string swizzle = "xyzw";  // four components
    std::string mask;              // destination components, "" for all
};

// One source line after parsing. The operation is lower case and stripped of its modifiers; the
// arguments keep their own spelling, and register names are lowered when an operand is parsed.
struct Instruction {
    int line = 0;
    bool coissue = false;
    std::string op;
    bool sat = false;
    bool x2 = false;
    std::vector<std::string> args;
};

// Also removes the carriage return of files with CRLF line ends. The casts matter because isspace
// is undefined for negative char values.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts a number only if it fills the whole trimmed text, so 1x fails, as does a value that
// overflows int. A minus sign is taken, a leading plus is not.
bool ParseInt(std::string_view s, int& out) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size();
}

// One trailing f is dropped before parsing, so 1.0f is taken like 1.0; anything else left over
// makes it fail.
bool ParseFloat(std::string_view s, float& out) {
    std::string t = Trim(s);
    if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.pop_back();
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtof(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

// Splits at commas outside brackets.
std::vector<std::string> SplitArgs(std::string_view s) {
    std::vector<std::string> out;
    // Depth keeps a comma inside c[...] from ending an argument.
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Empty text gives no arguments, but a trailing comma gives an empty last one, so "r0," counts
    // as two operands and fails the later checks instead of passing unnoticed.
    if (!Trim(cur).empty() || !out.empty()) out.push_back(Trim(cur));
    return out;
}

// Nine significant digits are enough to get the same float back. A value printed without point or
// exponent gets .0, so 1 becomes 1.0 and stays a floating-point literal in GLSL.
std::string FloatLiteral(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos && s.find_first_of("ni") == std::string::npos)
        s += ".0";
    return s;
}

// Holds the state of a single translation. Run does not reset the members, so each shader needs a
// fresh object.
class Translator {
public:
    // The output is cleared at the start and its body is set only at the end, so a failed run
    // leaves no half-built function in it.
    bool Run(std::string_view text, TranslatedShader& out, std::string& error) {
        out = {};
        std::vector<Instruction> code;
        if (!Parse(text, code)) return Fail(error);
        pixel_ = out.pixel = is_pixel_;
        for (size_t i = 0; i < code.size(); ++i) {
            // A co-issued pair reads its sources before either writes.
            size_t n = (i + 1 < code.size() && code[i + 1].coissue) ? 2 : 1;
            // Emit appends the computations to body_ at once and collects the register assignments
            // here. For "mov r0, v0" paired with "+mov r1, r0" the text is q0 = v0, q1 = r0, then
            // r0 = q0, r1 = q1, so r1 gets the old r0.
            std::vector<std::string> writes;
            for (size_t k = 0; k < n; ++k) {
                if (!Emit(code[i + k], static_cast<int>(i + k), writes)) return Fail(error);
            }
            for (auto& w : writes) body_ += w;
            i += n - 1;
        }
        // The wrapper needs these beside the body: the inputs become attribute declarations, and
        // the rest tells which stages are sampled and whether fog and point size are written.
        out.inputs = inputs_;
        out.stages_sampled = stages_;
        out.writes_point_size = wrote_pts_;
        out.writes_fog = wrote_fog_;
        std::string fn;
        if (pixel_) {
            // All registers start at zero, so a read before the first write is defined. The
            // colours are clamped copies of the varyings, and whatever r0 holds at the end is the
            // fragment's colour.
            fn = "vec4 qar_ps() {\n"
                 "  vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n"
                 "  vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n"
                 "  vec4 v0 = clamp(qar_D0, 0.0, 1.0), v1 = clamp(qar_D1, 0.0, 1.0);\n";
            fn += defs_;
            fn += body_;
            fn += "  return r0;\n}\n";
        } else {
            // oT4 to oT7 are plain locals here: a shader may write them, and the values end with
            // the function.
            fn = "void qar_vs() {\n"
                 "  vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0);\n"
                 "  vec4 r4 = vec4(0.0), r5 = vec4(0.0), r6 = vec4(0.0), r7 = vec4(0.0);\n"
                 "  vec4 r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n"
                 "  vec4 oT4 = vec4(0.0), oT5 = vec4(0.0), oT6 = vec4(0.0), oT7 = vec4(0.0);\n"
                 "  int a0x = 0;\n";
            // The constants come first, since the body refers to them by name.
            fn += defs_;
            fn += body_;
            fn += "}\n";
        }
        out.body = std::move(fn);
        return true;
    }

private:
    bool Fail(std::string& error) {
        error = "line " + std::to_string(line_) + ": " + why_;
        return false;
    }
    // Returns false so that a check can record its message and leave in one statement; Run adds
    // the line number through Fail.
    bool Err(int line, std::string why) {
        line_ = line;
        why_ = std::move(why);
        return false;
    }

    // Splits the text into instructions without looking at registers or operand counts, which Emit
    // checks later. Lines are counted from 1, blank and comment lines included, so errors point at
    // the source text.
    bool Parse(std::string_view text, std::vector<Instruction>& code) {
        int line_no = 0;
        bool have_version = false;
        size_t pos = 0;
        // The comparison includes the end, so empty text and a last line without a newline still
        // get one pass; the breaks below then end the loop.
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view raw = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++line_no;
            // The earlier of the two comment marks wins. A mark that is absent gives npos, the
            // largest value, so the plain comparison works without a special case.
            size_t cut = raw.find(';');
            size_t slashes = raw.find("//");
            if (slashes < cut) cut = slashes;
            std::string line = Trim(raw.substr(0, cut == std::string_view::npos ? raw.size() : cut));
            if (line.empty()) {
                if (nl == text.size()) break;
                continue;
            }
            // The first line with content has to name the version, because the checks below depend
            // on the kind of shader.
            if (!have_version) {
                std::string v = Lower(line);
                if (v == "vs_1_1" || v == "vs.1.1") {
                    is_pixel_ = false;
                } else if (v == "ps.1.1" || v == "ps_1_1") {
                    is_pixel_ = true;
                } else {
                    return Err(line_no, "expected vs_1_1 or ps.1.1, found '" + line + "'");
                }
                have_version = true;
                continue;
            }
            Instruction ins;
            ins.line = line_no;
            if (line[0] == '+') {
                ins.coissue = true;
                line = Trim(std::string_view(line).substr(1));
                if (!is_pixel_) return Err(line_no, "co-issue in a vertex shader");
                // Only pairs are allowed: a plus line needs a plain instruction before it, so two
                // plus lines in a row are refused.
                if (code.empty() || code.back().coissue)
                    return Err(line_no, "co-issued instruction without a partner");
            }
            size_t sp = line.find_first_of(" \t");
            std::string opword = Lower(line.substr(0, sp));
            std::string rest = sp == std::string::npos ? "" : Trim(std::string_view(line).substr(sp));
            // Declarations are taken before the modifier loop, which would reject the semantic as
            // an unknown suffix. "dcl_texcoord1 v3" becomes dcl with the arguments texcoord1 and
            // v3.
            if (opword.rfind("dcl_", 0) == 0) {
                ins.op = "dcl";
                ins.args = {opword.substr(4), rest};
            } else {
                size_t us = opword.find('_');
                ins.op = opword.substr(0, us);
                // Suffixes may come in any order and number: mul_x2_sat yields mul with both flags
                // set.
                while (us != std::string::npos) {
                    size_t next = opword.find('_', us + 1);
                    std::string mod = opword.substr(us + 1, next == std::string::npos ? std::string::npos
                                                                                     : next - us - 1);
                    if (mod == "sat") {
                        ins.sat = true;
                    } else if (mod == "x2") {
                        ins.x2 = true;
                    } else {
                        return Err(line_no, "unknown modifier '_" + mod + "'");
                    }
                    us = next;
                }
                ins.args = SplitArgs(rest);
            }
            code.push_back(std::move(ins));
            if (nl == text.size()) break;
        }
        if (!have_version) return Err(line_no ? line_no : 1, "no version line");
        return true;
    }

    // Accepts xyzw and rgba names and widens the result to four components by repeating the last:
    // x becomes xxxx and xy becomes xyyy. Later code can thus rely on every source being a full
    // vec4.
    bool ParseSwizzle(int line, std::string_view s, std::string& out) {
        if (s.empty() || s.size() > 4) return Err(line, "bad swizzle '." + std::string(s) + "'");
        out.clear();
        for (char c : s) {
            switch (c) {
                case 'x': case 'r': out += 'x'; break;
                case 'y': case 'g': out += 'y'; break;
                case 'z': case 'b': out += 'z'; break;
                case 'w': case 'a': out += 'w'; break;
                default: return Err(line, "bad swizzle '." + std::string(s) + "'");
            }
        }
        while (out.size() < 4) out += out.back();
        return true;
    }

    bool ParseMask(int line, std::string_view s, std::string& out) {
        std::string sw;
        if (s.empty() || s.size() > 4) return Err(line, "bad write mask '." + std::string(s) + "'");
        const char* order = "xyzw";
        // Components have to rise in the order x, y, z, w, which also rules out repeats: xz is
        // taken, zx and xx are not.
        int last = -1;
        out.clear();
        for (char c : s) {
            int k;
            switch (c) {
                case 'x': case 'r': k = 0; break;
                case 'y': case 'g': k = 1; break;
                case 'z': case 'b': k = 2; break;
                case 'w': case 'a': k = 3; break;
                default: return Err(line, "bad write mask '." + std::string(s) + "'");
            }
            if (k <= last) return Err(line, "bad write mask '." + std::string(s) + "'");
            last = k;
            out += order[k];
        }
        // A full mask is stored as empty, so one test for an empty mask covers both ways of
        // writing the whole register.
        if (out == "xyzw") out.clear();
        return true;
    }

    // Parses "[-]reg[.swz]"; `dest` parses a write mask instead.
    bool ParseOperand(int line, std::string_view text, bool dest, Operand& op) {
        std::string s = Trim(text);
        op = {};
        if (!s.empty() && s[0] == '-') {
            if (dest) return Err(line, "negated destination");
            op.negate = true;
            s = Trim(std::string_view(s).substr(1));
        }
        std::string name, comps;
        // The search for the swizzle starts after the bracket; otherwise, in c[a0.x + 3].y, the
        // dot of a0.x would be taken for it.
        size_t close = s.find(']');
        size_t dot = s.find('.', close == std::string::npos ? 0 : close);
        // a0.x is a register name with its component.
        std::string low = Lower(s);
        // The address register can stand alone only as a destination. Reads go through the c[...]
        // form, handled below.
        if (low.rfind("a0", 0) == 0) {
            op.kind = RegKind::Address;
            if (!dest || (low != "a0" && low != "a0.x"))
                return Err(line, "the address register is written as a0.x only");
            if (pixel_) return Err(line, "a0 in a pixel shader");
            return true;
        }
        name = dot == std::string::npos ? s : s.substr(0, dot);
        comps = dot == std::string::npos ? "" : s.substr(dot + 1);
        std::string lname = Lower(name);
        // The whole rest of the name must be a number, so a name such as r1x matches no branch and
        // ends as an unknown register.
        auto number = [&](size_t from, int& out) { return ParseInt(std::string_view(lname).substr(from), out); };
        if (lname.size() >= 2 && lname[0] == 'c' && lname[1] == '[') {
            if (lname.back() != ']') return Err(line, "bad constant register '" + name + "'");
            std::string inner = lname.substr(2, lname.size() - 3);
            op.kind = RegKind::Const;
            int sum = 0;
            size_t p = 0;
            // Adds up the terms between plus signs, in any order, allowing a0.x once. Without a0.x
            // the sum is a plain index, so c[2 + 3] is the same as c5.
            while (p <= inner.size()) {
                size_t plus = inner.find('+', p);
                std::string term = Trim(std::string_view(inner).substr(p, plus == std::string::npos ? std::string::npos : plus - p));
                int v;
                if (term == "a0.x") {
                    if (pixel_) return Err(line, "relative addressing in a pixel shader");
                    if (op.relative) return Err(line, "a0.x twice in '" + name + "'");
                    op.relative = true;
                } else if (ParseInt(term, v)) {
                    sum += v;
                } else {
                    return Err(line, "bad constant index '" + name + "'");
                }
                if (plus == std::string::npos) break;
                p = plus + 1;
            }
            op.index = sum;
        } else if (lname == "opos") {
            op.kind = RegKind::OutPos;
        } else if (lname == "ofog") {
            op.kind = RegKind::OutFog;
        } else if (lname == "opts") {
            op.kind = RegKind::OutPts;
        } else if (lname.rfind("od", 0) == 0 && number(2, op.index)) {
            op.kind = RegKind::OutColour;
        } else if (lname.rfind("ot", 0) == 0 && number(2, op.index)) {
            op.kind = RegKind::OutTex;
        } else if (lname[0] == 'r' && number(1, op.index)) {
            op.kind = RegKind::Temp;
        } else if (lname[0] == 'v' && number(1, op.index)) {
            op.kind = RegKind::Input;
        } else if (lname[0] == 'c' && number(1, op.index)) {
            op.kind = RegKind::Const;
        } else if (lname[0] == 't' && number(1, op.index)) {
            op.kind = RegKind::Texture;
        } else {
            return Err(line, "unknown register '" + name + "'");
        }
        // Every kind but the address register, which returned above, passes this check before its
        // index is used for a lookup.
        if (!CheckRange(line, op, name)) return false;
        bool is_output = op.kind == RegKind::OutPos || op.kind == RegKind::OutColour ||
                         op.kind == RegKind::OutTex || op.kind == RegKind::OutFog ||
                         op.kind == RegKind::OutPts;
        if (dest) {
            if (op.kind == RegKind::Input || op.kind == RegKind::Const)
                return Err(line, "'" + name + "' cannot be written");
            if (op.kind == RegKind::Texture && !pixel_) return Err(line, "'" + name + "' cannot be written");
            if (!comps.empty() && !ParseMask(line, comps, op.mask)) return false;
        } else {
            if (is_output) return Err(line, "output '" + name + "' cannot be read");
            if (!comps.empty() && !ParseSwizzle(line, comps, op.swizzle)) return false;
        }
        return true;
    }

    // Each limit is joined with bad(), which records the message and returns false, so the
    // expression yields the result and sets the error together.
    bool CheckRange(int line, const Operand& op, const std::string& name) {
        auto bad = [&] { return Err(line, "register '" + name + "' out of range"); };
        if (op.index < 0) return bad();
        switch (op.kind) {
            case RegKind::Temp: return op.index < (pixel_ ? kPsTemps : kVsTemps) || bad();
            case RegKind::Input: return op.index < (pixel_ ? kPsColours : kVsInputs) || bad();
            case RegKind::Const:
                // A relative index has no upper limit here, since a0.x is known only when the
                // shader runs; qar_C does the check then. The literal part still must not be
                // negative.
                return op.relative || op.index < (pixel_ ? kPsConstants : kVsConstants) || bad();
            case RegKind::Texture: return (pixel_ && op.index < kPsTextures) || bad();
            case RegKind::OutPos: case RegKind::OutFog: case RegKind::OutPts:
                return !pixel_ || bad();
            case RegKind::OutColour: return (!pixel_ && op.index < 2) || bad();
            case RegKind::OutTex: return (!pixel_ && op.index < kVsTexOutputs) || bad();
            case RegKind::Address: return true;
        }
        return bad();
    }

    // The GLSL value of a register, before swizzle and negation.
    bool RegValue(int line, const Operand& op, int offset, std::string& out) {
        // The offset selects the following registers, for the rows of a matrix, and so can go past
        // what CheckRange accepted.
        int idx = op.index + offset;
        switch (op.kind) {
            case RegKind::Temp: out = "r" + std::to_string(idx); return true;
            case RegKind::Input:
                if (pixel_) {
                    out = "v" + std::to_string(idx);
                    return true;
                }
                // An attribute exists in the GLSL text only if it was declared, so a read without
                // a dcl line before it would name an unknown variable.
                if (!declared_[idx]) return Err(line, "input v" + std::to_string(idx) + " is not declared");
                out = "qar_v" + std::to_string(idx);
                return true;
            case RegKind::Texture: out = "t" + std::to_string(idx); return true;
            case RegKind::Const:
                if (op.relative) {
                    out = "qar_C(a0x + " + std::to_string(idx) + ")";
                } else if (defined_.count(idx)) {
                    out = "d" + std::to_string(idx);
                } else if (pixel_) {
                    if (idx >= kPsConstants) return Err(line, "register 'c" + std::to_string(idx) + "' out of range");
                    // Pixel constants are held to -1..1 on reading, as def does with its literal
                    // values.
                    out = "clamp(qar_pc[" + std::to_string(idx) + "], -1.0, 1.0)";
                } else {
                    // Catches matrices that run over the end: m4x4 with c253 needs c253 to c256,
                    // and the last row fails here.
                    if (idx >= kVsConstants) return Err(line, "register 'c" + std::to_string(idx) + "' out of range");
                    out = "qar_c[" + std::to_string(idx) + "]";
                }
                return true;
            default: return Err(line, "register cannot be read");
        }
    }

    // Produces a GLSL operand that needs no further brackets: a name, a call or index, a swizzled
    // group, or a bracketed negation. That is what lets Emit join operands with bare operators.
    // The swizzle is applied before the minus sign.
    bool Source(int line, const std::string& text, std::string& out, int offset = 0, Operand* parsed = nullptr) {
        Operand op;
        if (!ParseOperand(line, text, false, op)) return false;
        if (op.kind == RegKind::Texture) {
            if (!pixel_) return Err(line, "texture register in a vertex shader");
        }
        std::string v;
        if (!RegValue(line, op, offset, v)) return false;
        if (op.swizzle != "xyzw") v = "(" + v + ")." + op.swizzle;
        if (op.negate) v = "(-" + v + ")";
        out = v;
        if (parsed) *parsed = op;
        return true;
    }

    // Checks one instruction and appends its computation to body_. The result goes to a temporary,
    // never straight to the register, and the assignment is left in writes for Run to add.
    // Declarations and def lines add no code to the body.
    bool Emit(const Instruction& ins, int number, std::vector<std::string>& writes) {
        const int line = ins.line;
        auto want = [&](size_t n) {
            if (ins.args.size() != n)
                return Err(line, "'" + ins.op + "' takes " + std::to_string(n) + " operands");
            return true;
        };
        if (ins.op == "dcl") {
            if (pixel_) return Err(line, "declaration in a pixel shader");
            return Declare(line, ins.args[0], ins.args[1]);
        }
        if (ins.op == "def") {
            if (!want(5)) return false;
            Operand op;
            // Parsed as a source, because ParseOperand refuses a constant as a destination; the
            // conditions after it rule out the forms only a source may have.
            if (!ParseOperand(line, ins.args[0], false, op) || op.kind != RegKind::Const || op.relative ||
                op.negate || op.swizzle != "xyzw")
                return Err(line, "def needs a constant register");
            float f[4];
            for (int k = 0; k < 4; ++k) {
                if (!ParseFloat(ins.args[1 + k], f[k])) return Err(line, "bad number '" + ins.args[1 + k] + "'");
                // Pixel shader constants are limited to -1..1, so a literal 2.0 becomes 1.0.
                if (pixel_) f[k] = f[k] < -1.0f ? -1.0f : (f[k] > 1.0f ? 1.0f : f[k]);
            }
            // From here on reads of this number use the local d constant. Instructions emitted
            // earlier keep the uniform, so def lines belong ahead of the code that uses them.
            defined_[op.index] = true;
            defs_ += "  const vec4 d" + std::to_string(op.index) + " = vec4(" + FloatLiteral(f[0]) + ", " +
                     FloatLiteral(f[1]) + ", " + FloatLiteral(f[2]) + ", " + FloatLiteral(f[3]) + ");\n";
            return true;
        }
        std::string expr;
        std::string s[3];
        Operand dst;
        if (ins.op == "tex" || ins.op == "texcoord") {
            if (!pixel_) return Err(line, "'" + ins.op + "' in a vertex shader");
            if (!want(1)) return false;
            // The destination register also names the stage, so tex t2 samples stage 2; a masked
            // write is refused.
            if (!ParseOperand(line, ins.args[0], true, dst) || dst.kind != RegKind::Texture || !dst.mask.empty())
                return Err(line, "'" + ins.op + "' writes a whole texture register");
            std::string n = std::to_string(dst.index);
            if (ins.op == "tex") {
                // One bit per sampled stage: t2 sets 1 << 2 = 4.
                stages_ |= 1u << dst.index;
                expr = "qar_Sample" + n + "()";
            } else {
                expr = "vec4(clamp(qar_T" + n + ".xyz, 0.0, 1.0), 1.0)";
            }
        } else {
            // Counts of source operands; the destination is added in the check below, so mad takes
            // four arguments in all.
            static const std::map<std::string, int> kArity = {
                {"mov", 1}, {"add", 2}, {"sub", 2}, {"mul", 2}, {"mad", 3}, {"dp3", 2}, {"dp4", 2},
                {"m4x4", 2}, {"m3x3", 2}, {"rsq", 1}, {"rcp", 1}, {"min", 2}, {"max", 2},
                {"sge", 2}, {"lrp", 3}};
            auto it = kArity.find(ins.op);
            if (it == kArity.end()) return Err(line, "unknown instruction '" + ins.op + "'");
            int arity = it->second;
            if (!want(static_cast<size_t>(arity) + 1)) return false;
            if (!ParseOperand(line, ins.args[0], true, dst)) return false;
            if (pixel_ && ins.op != "mov" && ins.op != "add" && ins.op != "sub" && ins.op != "mul" &&
                ins.op != "mad" && ins.op != "lrp" && ins.op != "dp3")
                return Err(line, "'" + ins.op + "' in a pixel shader");
            if (!pixel_ && ins.op == "lrp") return Err(line, "'lrp' in a vertex shader");
            // Only the first row is named in the text; the others are the constants after it, so
            // m4x4 with c4 uses c4 to c7. Each result component is the dot product of the source
            // with one row.
            if (ins.op == "m4x4" || ins.op == "m3x3") {
                if (!Source(line, ins.args[1], s[0])) return false;
                Operand m;
                if (!ParseOperand(line, ins.args[2], false, m)) return false;
                if (m.kind != RegKind::Const || m.negate || m.swizzle != "xyzw")
                    return Err(line, "'" + ins.op + "' needs a plain constant matrix");
                int rows = ins.op == "m4x4" ? 4 : 3;
                std::string r[4];
                for (int k = 0; k < rows; ++k)
                    if (!RegValue(line, m, k, r[k])) return false;
                if (rows == 4) {
                    expr = "vec4(dot(" + s[0] + ", " + r[0] + "), dot(" + s[0] + ", " + r[1] + "), dot(" + s[0] +
                           ", " + r[2] + "), dot(" + s[0] + ", " + r[3] + "))";
                } else {
                    expr = "vec4(dot((" + s[0] + ").xyz, (" + r[0] + ").xyz), dot((" + s[0] + ").xyz, (" + r[1] +
                           ").xyz), dot((" + s[0] + ").xyz, (" + r[2] + ").xyz), 0.0)";
                    // The fourth component above is only a filler. Forcing the mask to xyz keeps
                    // it from overwriting w in the destination.
                    if (dst.mask.empty()) dst.mask = "xyz";
                    if (dst.mask != "xyz") return Err(line, "m3x3 writes .xyz");
                }
            } else {
                for (int k = 0; k < arity; ++k)
                    if (!Source(line, ins.args[1 + k], s[k])) return false;
                // rsq and rcp read the w component. A single-letter swizzle has been repeated to
                // all four, so rcp r0, r1.x still gets x. sge turns the comparison into 1.0 or 0.0
                // per component, and lrp uses its first source as the weight of the second: weight
                // 0.25 takes a quarter of it.
                const std::string& op = ins.op;
                if (op == "mov") expr = s[0];
                else if (op == "add") expr = s[0] + " + " + s[1];
                else if (op == "sub") expr = s[0] + " - " + s[1];
                else if (op == "mul") expr = s[0] + " * " + s[1];
                else if (op == "mad") expr = s[0] + " * " + s[1] + " + " + s[2];
                else if (op == "dp3") expr = "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))";
                else if (op == "dp4") expr = "vec4(dot(" + s[0] + ", " + s[1] + "))";
                else if (op == "rsq") expr = "vec4(qar_rsq((" + s[0] + ").w))";
                else if (op == "rcp") expr = "vec4(qar_rcp((" + s[0] + ").w))";
                else if (op == "min") expr = "min(" + s[0] + ", " + s[1] + ")";
                else if (op == "max") expr = "max(" + s[0] + ", " + s[1] + ")";
                else if (op == "sge") expr = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))";
                else if (op == "lrp") expr = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
            }
        }
        // Doubling comes before saturation: 0.75 becomes 1.5 and then 1.0. The other way round the
        // result could leave 0..1.
        if (ins.x2) expr = "(" + expr + ") * 2.0";
        if (ins.sat) expr = "clamp(" + expr + ", 0.0, 1.0)";
        // Pixel shader values live in -1..1.
        if (pixel_) expr = "clamp(" + expr + ", -1.0, 1.0)";
        // The position in the instruction list makes the name unique within the function, also for
        // the two halves of a pair.
        std::string tmp = "q" + std::to_string(number);
        body_ += "  vec4 " + tmp + " = " + expr + ";\n";
        return Write(line, dst, tmp, writes);
    }

    // Queues the assignment from the temporary to the register and notes fog and point size
    // writes. The text reaches the body only after the sources of a whole pair have been computed.
    bool Write(int line, const Operand& dst, const std::string& tmp, std::vector<std::string>& writes) {
        std::string target;
        switch (dst.kind) {
            case RegKind::Temp: target = "r" + std::to_string(dst.index); break;
            case RegKind::Texture: target = "t" + std::to_string(dst.index); break;
            case RegKind::OutPos: target = "qar_oPos"; break;
            case RegKind::OutColour: target = "qar_D" + std::to_string(dst.index); break;
            case RegKind::OutTex:
                // The first four sets are varyings; higher ones go to the locals that Run
                // declares.
                target = dst.index < 4 ? "qar_T" + std::to_string(dst.index) : "oT" + std::to_string(dst.index);
                break;
            case RegKind::OutFog:
            case RegKind::OutPts: {
                // Fog and point size are single floats and take the x component, so a mask is
                // accepted only if it is x.
                if (!dst.mask.empty() && dst.mask != "x") return Err(line, "scalar output written with ." + dst.mask);
                bool fog = dst.kind == RegKind::OutFog;
                (fog ? wrote_fog_ : wrote_pts_) = true;
                writes.push_back("  " + std::string(fog ? "qar_oFog" : "qar_oPts") + " = " + tmp + ".x;\n");
                return true;
            }
            case RegKind::Address:
                // floor rounds down for negative values too: -0.5 gives -1, where int() alone
                // would give 0.
                writes.push_back("  a0x = int(floor(" + tmp + ".x));\n");
                return true;
            default: return Err(line, "register cannot be written");
        }
        if (dst.mask.empty()) {
            writes.push_back("  " + target + " = " + tmp + ";\n");
        } else {
            // The same components are named on both sides, so r0.xz takes q3.xz and y and w of r0
            // keep their values.
            writes.push_back("  " + target + "." + dst.mask + " = " + tmp + "." + dst.mask + ";\n");
        }
        return true;
    }

    // Ties a vertex input register to a usage and its index. The two are split at the first digit:
    // texcoord1 is texcoord with index 1, and a name without digits has index 0.
    bool Declare(int line, const std::string& semantic, const std::string& reg) {
        static const std::map<std::string, uint8_t> kUsage = {
            {"position", DECLUSAGE_POSITION}, {"blendweight", DECLUSAGE_BLENDWEIGHT},
            {"blendindices", DECLUSAGE_BLENDINDICES}, {"normal", DECLUSAGE_NORMAL},
            {"psize", DECLUSAGE_PSIZE}, {"texcoord", DECLUSAGE_TEXCOORD},
            {"color", DECLUSAGE_COLOR}, {"fog", DECLUSAGE_FOG}, {"tangent", DECLUSAGE_TANGENT},
            {"binormal", DECLUSAGE_BINORMAL}};
        size_t d = semantic.find_first_of("0123456789");
        std::string name = semantic.substr(0, d);
        int index = 0;
        if (d != std::string::npos && !ParseInt(semantic.substr(d), index))
            return Err(line, "bad declaration 'dcl_" + semantic + "'");
        auto it = kUsage.find(name);
        if (it == kUsage.end() || index < 0 || index > 15) return Err(line, "unknown declaration 'dcl_" + semantic + "'");
        Operand op;
        if (!ParseOperand(line, reg, false, op) || op.kind != RegKind::Input || op.negate ||
            op.swizzle != "xyzw")
            return Err(line, "a declaration names an input register vN");
        // Two declarations would put the same attribute in the GLSL text twice.
        if (declared_[op.index]) return Err(line, "v" + std::to_string(op.index) + " declared twice");
        declared_[op.index] = true;
        inputs_.push_back({static_cast<uint32_t>(op.index), it->second, static_cast<uint8_t>(index)});
        return true;
    }

    // Set by Parse from the version line; Run copies it to pixel_, which the checks during
    // emission read.
    bool is_pixel_ = false;
    bool pixel_ = false;
    int line_ = 0;
    std::string why_;
    // Body statements and constant definitions are gathered apart, because Run places the
    // definitions ahead of the body wherever they stood in the text.
    std::string body_;
    std::string defs_;
    std::map<int, bool> defined_;
    bool declared_[kVsInputs] = {};
    std::vector<ShaderInput> inputs_;
    uint32_t stages_ = 0;
    bool wrote_pts_ = false;
    bool wrote_fog_ = false;
};

}  // namespace

// A fresh translator per call keeps shaders independent of each other; the lookup tables shared
// between calls are constant.
bool TranslateShader(std::string_view text, TranslatedShader& out, std::string& error) {
    Translator t;
    return t.Run(text, out, error);
}

}  // namespace gfx
