/*
 * Builds GLSL source by joining strings: a shared header with the state block, the varyings,
 * helper functions, a body and a main. The order of the pieces matters, because GLSL wants a name
 * declared before it is used, so helpers come before the body that calls them and main comes last.
 * Vertex and fragment sources meet through the varyings, whose two lists must agree. Without a
 * pixel shader, small helpers return expressions that are nested into one statement per texture
 * stage; with one, the translated body takes their place and shares the samplers, alpha test and
 * fog.
 */
#include "Platform/Graphics/ShaderPrograms.h"

#include "Platform/Graphics/GfxTypes.h"

namespace gfx {
namespace {

// The members stand in the order of StateBlock. Each is a vec4 of 16 bytes, so std140 adds no
// padding between them and the struct matches the block byte for byte; a member added or moved
// here must be changed there too.
const char kHeader[] =
    "#version 330 core\n"
    "layout(std140) uniform QarState {\n"
    "  vec4 qar_viewport;\n"
    "  vec4 qar_pixel;\n"
    "  vec4 qar_point;\n"
    "  vec4 qar_tfactor;\n"
    "  vec4 qar_fogcolor;\n"
    "  vec4 qar_fog;\n"
    "  vec4 qar_alpharef;\n"
    "};\n";

// Linked to kVaryingsIn by name and type, so the two lists have to change together.
const char kVaryingsOut[] =
    "out vec4 qar_D0;\nout vec4 qar_D1;\n"
    "out vec4 qar_T0;\nout vec4 qar_T1;\nout vec4 qar_T2;\nout vec4 qar_T3;\n"
    "out float qar_Fog;\n";

const char kVaryingsIn[] =
    "in vec4 qar_D0;\nin vec4 qar_D1;\n"
    "in vec4 qar_T0;\nin vec4 qar_T1;\nin vec4 qar_T2;\nin vec4 qar_T3;\n"
    "in float qar_Fog;\n";

// Pixel centres lie on integer coordinates: shift by half a pixel. Without
// clip control the shader itself turns y over and maps depth 0..1 to -1..1.
const char kFinish[] =
    "void qar_Finish(vec4 p, float size) {\n"
    "  p.x += qar_pixel.x * p.w;\n"
    "  p.y -= qar_pixel.y * p.w;\n"
    "  if (qar_pixel.z != 0.0) { p.y = -p.y; p.z = 2.0 * p.z - p.w; }\n"
    "  gl_Position = p;\n"
    "  gl_PointSize = clamp(size, qar_point.y, qar_point.z);\n"
    "}\n";

std::string N(int n) { return std::to_string(n); }

// Emits a sampler uniform and a qar_SampleN function for each of the four stages, used or not. The
// lookup coordinate is fixed in the text, so a key that differs in its addressing needs another
// program.
std::string SamplerFunctions(const FragmentKey& key, bool pixel_shader) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const StageKey& st = key.stages[i];
        // A pixel shader reads stage i with coordinate set i; the emulated stages may choose
        // another set, and the mask keeps the number within the four varyings.
        int set = pixel_shader ? i : (st.coord_index & 3);
        std::string coord = "qar_T" + N(set);
        std::string uv;
        // Point sprites win over projection: the whole point is covered by gl_PointCoord and the
        // coordinate sets are ignored.
        if (key.point_sprite) {
            uv = "gl_PointCoord";
        } else if (st.projected) {
            // The divisor is the last counted component: a count of 3 gives xy / z, a count of 2
            // gives xy / y. Counts outside 2 to 4, such as 0 for all, divide by w.
            int count = st.coord_count >= 2 && st.coord_count <= 4 ? st.coord_count : 4;
            const char* last = "xyzw";
            uv = coord + ".xy / " + coord + "." + last[count - 1];
        } else {
            uv = coord + ".xy";
        }
        s += "uniform sampler2D qar_s" + N(i) + ";\n";
        s += "vec4 qar_Sample" + N(i) + "() { return texture(qar_s" + N(i) + ", " + uv + "); }\n";
    }
    return s;
}

// Returns a self-contained vec4 expression, so StageOp can join arguments with operators without
// adding brackets. Alpha replication comes before the complement: a complemented texture argument
// in the alpha channel becomes (vec4(1.0) - vec4((tex).a)).
std::string StageArg(uint8_t arg, bool alpha) {
    std::string v;
    switch (arg & TA_SELECTMASK) {
        case TA_DIFFUSE: v = "diffuse"; break;
        case TA_CURRENT: v = "cur"; break;
        case TA_TEXTURE: v = "tex"; break;
        case TA_TFACTOR: v = "qar_tfactor"; break;
        case TA_SPECULAR: v = "specular"; break;
        default: v = "vec4(0.0)"; break;
    }
    if (alpha || (arg & TA_ALPHAREPLICATE)) v = "vec4((" + v + ").a)";
    if (arg & TA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One stage operation on the three arguments, as a vec4 expression.
std::string StageOp(uint8_t op, const std::string& a1, const std::string& a2, const std::string& a0) {
    // The results are neither bracketed nor clamped; FixedStages does both. In the blends the
    // factor weights the first argument: with diffuse.a at 0.25 the result is a quarter of a1 and
    // three quarters of a2.
    switch (op) {
        case TOP_SELECTARG1: return a1;
        case TOP_SELECTARG2: return a2;
        case TOP_MODULATE: return a1 + " * " + a2;
        case TOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
        case TOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
        case TOP_ADD: return a1 + " + " + a2;
        case TOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
        case TOP_SUBTRACT: return a1 + " - " + a2;
        case TOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case TOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case TOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", qar_tfactor.a)";
        case TOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
        case TOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default: return a1;
    }
}

// Writes qar_ff, where cur carries the result from one stage to the next and starts as the diffuse
// colour, so with the first stage disabled the diffuse colour comes out unchanged.
std::string FixedStages(const FragmentKey& key) {
    std::string s =
        "vec4 qar_ff() {\n"
        "  vec4 diffuse = clamp(qar_D0, 0.0, 1.0);\n"
        "  vec4 specular = clamp(qar_D1, 0.0, 1.0);\n"
        "  vec4 cur = diffuse;\n"
        "  vec4 tex;\n";
    for (int i = 0; i < 4; ++i) {
        const StageKey& st = key.stages[i];
        // The first disabled stage ends the chain, even if later stages hold valid operations.
        if (st.colour_op == TOP_DISABLE || st.colour_op == 0) break;
        auto uses_texture = [](uint8_t arg) { return (arg & TA_SELECTMASK) == TA_TEXTURE; };
        // Arguments 1 and 2 count as reads even when the operation ignores one of them. Argument 0
        // counts for LERP alone, the one operation that uses it.
        bool sampled = uses_texture(st.colour_arg1) || uses_texture(st.colour_arg2) || uses_texture(st.alpha_arg1) ||
                       uses_texture(st.alpha_arg2) || st.colour_op == TOP_BLENDTEXTUREALPHA ||
                       st.alpha_op == TOP_BLENDTEXTUREALPHA ||
                       (st.colour_op == TOP_LERP && uses_texture(st.colour_arg0)) ||
                       (st.alpha_op == TOP_LERP && uses_texture(st.alpha_arg0));
        // A stage that does not read its texture does not sample it.
        s += sampled ? "  tex = qar_Sample" + N(i) + "();\n" : "  tex = vec4(0.0, 0.0, 0.0, 1.0);\n";
        std::string c = StageOp(st.colour_op, StageArg(st.colour_arg1, false), StageArg(st.colour_arg2, false),
                                StageArg(st.colour_arg0, false));
        // A disabled alpha operation keeps the alpha of the previous stage while the colour is
        // still computed.
        std::string a = st.alpha_op == TOP_DISABLE || st.alpha_op == 0
                            ? std::string("cur")
                            : StageOp(st.alpha_op, StageArg(st.alpha_arg1, true), StageArg(st.alpha_arg2, true),
                                      StageArg(st.alpha_arg0, true));
        // Clamping after each stage is part of the result: 0.75 * 0.75 * 2.0 gives 1.125, which
        // the next stage must see as 1.0. Both halves read the old cur, as the assignment happens
        // last.
        s += "  cur = clamp(vec4((" + c + ").rgb, (" + a + ").a), 0.0, 1.0);\n";
    }
    s += "  return cur;\n}\n";
    return s;
}

// Gives the condition for keeping a fragment, in terms of the locals a and ref that
// FragmentProgramSource declares. Values not listed pass.
const char* CmpGlsl(uint8_t func) {
    switch (func) {
        case CMP_NEVER: return "false";
        case CMP_LESS: return "a < ref";
        case CMP_EQUAL: return "a == ref";
        case CMP_LESSEQUAL: return "a <= ref";
        case CMP_GREATER: return "a > ref";
        case CMP_NOTEQUAL: return "a != ref";
        case CMP_GREATEREQUAL: return "a >= ref";
        default: return "true";
    }
}

}  // namespace

std::string VertexProgramSource(const TranslatedShader& vs) {
    std::string s = kHeader;
    s += "layout(std140) uniform QarVsConst { vec4 qar_c[256]; };\n";
    // The register number doubles as the attribute location, so the vertex arrays must be bound by
    // register and not by the order of declaration.
    for (const ShaderInput& in : vs.inputs)
        s += "layout(location = " + N(static_cast<int>(in.reg)) + ") in vec4 qar_v" + N(static_cast<int>(in.reg)) + ";\n";
    s += kVaryingsOut;
    s += "vec4 qar_oPos;\nfloat qar_oFog;\nfloat qar_oPts;\n";
    // Helpers the translated body calls. qar_C gives zero for an index outside 0..255, which
    // relative addressing can produce at run time. qar_rsq and qar_rcp return positive infinity
    // for zero instead of leaving the division to the driver.
    s += "vec4 qar_C(int i) { return (i >= 0 && i < 256) ? qar_c[i] : vec4(0.0); }\n"
         "float qar_rsq(float x) { x = abs(x); return x == 0.0 ? uintBitsToFloat(0x7F800000u) : inversesqrt(x); }\n"
         "float qar_rcp(float x) { return x == 1.0 ? 1.0 : (x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / x); }\n";
    s += kFinish;
    s += vs.body;
    // Outputs get their defaults before qar_vs runs, since a shader may write only some of them or
    // only some components. A fog factor of 1.0 means no fog.
    s += "void main() {\n"
         "  qar_oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "  qar_D0 = vec4(1.0);\n  qar_D1 = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "  qar_T0 = vec4(0.0, 0.0, 0.0, 1.0);\n  qar_T1 = qar_T0;\n  qar_T2 = qar_T0;\n  qar_T3 = qar_T0;\n"
         "  qar_oFog = 1.0;\n  qar_oPts = qar_point.x;\n"
         "  qar_vs();\n"
         "  qar_Fog = qar_oFog;\n"
         "  qar_Finish(qar_oPos, qar_oPts);\n"
         "}\n";
    return s;
}

std::string BuiltinVertexSource(BuiltinVertex kind) {
    std::string s = kHeader;
    s += "layout(location = 0) in vec4 qar_pos;\n"
         "layout(location = 1) in vec4 qar_col0;\n"
         "layout(location = 2) in vec4 qar_col1;\n"
         "layout(location = 3) in vec4 qar_tex0;\n"
         "layout(location = 4) in vec4 qar_tex1;\n"
         "layout(location = 5) in vec4 qar_tex2;\n"
         "layout(location = 6) in vec4 qar_tex3;\n";
    s += kVaryingsOut;
    s += kFinish;
    // Vertex fog travels in the alpha of the second colour, so that attribute must carry the
    // factor even where the specular colour is unused.
    s += "void main() {\n"
         "  qar_D0 = qar_col0;\n  qar_D1 = qar_col1;\n"
         "  qar_T0 = qar_tex0;\n  qar_T1 = qar_tex1;\n  qar_T2 = qar_tex2;\n  qar_T3 = qar_tex3;\n"
         "  qar_Fog = qar_col1.a;\n";
    // This branch does not call qar_Finish, which would shift the position a second time; the y
    // and depth mapping and the size clamp are therefore repeated. Multiplying by w undoes the
    // later perspective divide and keeps interpolation perspective-correct. A stored 1/w of zero
    // is taken as w = 1.
    if (kind == BuiltinVertex::Pretransformed) {
        // Pixel x and y (centres on integers), depth z and 1/w go straight to
        // clip space through the viewport; the half pixel is added here (a
        // 256th less in y, so that ties on horizontal edges fall as in x).
        s += "  float w = qar_pos.w == 0.0 ? 1.0 : 1.0 / qar_pos.w;\n"
             "  vec2 ndc = vec2((qar_pos.x + 0.5 - qar_viewport.x) * 2.0 / qar_viewport.z - 1.0,\n"
             "                  1.0 - (qar_pos.y + 0.49609375 - qar_viewport.y) * 2.0 / qar_viewport.w);\n"
             "  vec4 p = vec4(ndc * w, qar_pos.z * w, w);\n"
             "  if (qar_pixel.z != 0.0) { p.y = -p.y; p.z = 2.0 * p.z - p.w; }\n"
             "  gl_Position = p;\n"
             "  gl_PointSize = clamp(qar_point.x, qar_point.y, qar_point.z);\n";
    } else {
        s += "  qar_Finish(vec4(qar_pos.xyz, 1.0), qar_point.x);\n";
    }
    s += "}\n";
    return s;
}

std::string FragmentProgramSource(const TranslatedShader* ps, const FragmentKey& key) {
    std::string s = kHeader;
    s += kVaryingsIn;
    s += "layout(std140) uniform QarPsConst { vec4 qar_pc[8]; };\n";
    s += "out vec4 qar_out;\n";
    // The stage keys matter with a pixel shader too, because projection and point sprites are
    // still taken from them.
    s += SamplerFunctions(key, ps != nullptr);
    s += ps ? ps->body : FixedStages(key);
    s += "void main() {\n";
    s += ps ? "  vec4 col = clamp(qar_ps(), 0.0, 1.0);\n" : "  vec4 col = qar_ff();\n";
    // Alpha is rounded to whole steps of 0..255 so that equality tests work: 0.5 becomes
    // floor(128.0) = 128, compared with a reference on the same scale.
    if (key.alpha_func) {
        s += "  float a = floor(col.a * 255.0 + 0.5);\n  float ref = qar_alpharef.x;\n";
        s += std::string("  if (!(") + CmpGlsl(key.alpha_func) + ")) discard;\n";
    }
    // Both fog modes blend the colour and leave alpha alone; a factor of 1 keeps the fragment
    // colour. In table fog, start 0.5 and end 1.0 give a scale of 2, so depth 0.75 yields (1.0 -
    // 0.75) * 2 = 0.5.
    if (key.fog == 1) {
        s += "  col.rgb = mix(qar_fogcolor.rgb, col.rgb, clamp(qar_Fog, 0.0, 1.0));\n";
    } else if (key.fog == 2) {
        s += "  col.rgb = mix(qar_fogcolor.rgb, col.rgb, clamp((qar_fog.y - gl_FragCoord.z) * qar_fog.z, 0.0, 1.0));\n";
    }
    s += "  qar_out = col;\n}\n";
    return s;
}

}  // namespace gfx
