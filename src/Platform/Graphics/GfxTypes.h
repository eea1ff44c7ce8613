#pragma once
// The numbers of the graphics layer. The renderer was written against a
// device whose formats, states, factors, flags and result codes are plain
// numbers; they keep those values here so that the renderer's numbers pass
// through unchanged. The names are ours.

#include <cstdint>

namespace gfx {

// ---------------------------------------------------------------- results
using Result = int32_t;

constexpr Result MakeResult(uint32_t code) { return static_cast<Result>(code); }

inline constexpr Result S_OK = 0;
inline constexpr Result S_FALSE = 1;  // a query whose answer is not there yet
inline constexpr Result E_FAIL = MakeResult(0x80004005u);
inline constexpr Result E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr Result E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr Result D3DERR_INVALIDCALL = MakeResult(0x8876086Cu);
inline constexpr Result D3DERR_NOTAVAILABLE = MakeResult(0x8876086Au);
inline constexpr Result D3DERR_OUTOFVIDEOMEMORY = MakeResult(0x8876017Cu);
inline constexpr Result D3DERR_DEVICELOST = MakeResult(0x88760868u);
inline constexpr Result D3DERR_DEVICENOTRESET = MakeResult(0x88760869u);

constexpr bool Succeeded(Result r) { return r >= 0; }
constexpr bool Failed(Result r) { return r < 0; }

// ---------------------------------------------------------------- formats
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,  // bytes in memory: blue, green, red, alpha
    FMT_X8R8G8B8 = 22,  // as 21, alpha ignored (reads 1)
    FMT_R5G6B5 = 23,    // 16-bit word, red in the top five bits
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_P8 = 41,        // known by name only: never created
    FMT_D24S8 = 75,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_DXT1 = FourCC('D', 'X', 'T', '1'),
    FMT_DXT2 = FourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = FourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = FourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = FourCC('D', 'X', 'T', '5'),
};

// Block-compressed formats hold 4x4 pixel blocks of 8 (DXT1) or 16 bytes.
constexpr bool IsBlockFormat(uint32_t f) {
    return f == FMT_DXT1 || f == FMT_DXT3 || f == FMT_DXT5;
}

// ---------------------------------------------------------------- pools, usage
enum Pool : uint32_t {
    POOL_DEFAULT = 0,    // drawn; not lockable unless dynamic
    POOL_MANAGED = 1,    // lockable and drawn
    POOL_SYSTEMMEM = 2,  // lockable; a source of UpdateTexture, never drawn
    POOL_SCRATCH = 3,    // lockable; never drawn
};

enum Usage : uint32_t {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
};

enum ResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_TEXTURE = 3,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};

enum LockFlags : uint32_t {
    LOCK_READONLY = 0x10,
    LOCK_NOSYSLOCK = 0x800,
    LOCK_NOOVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
};

// ---------------------------------------------------------------- drawing
enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum ClearFlags : uint32_t {
    CLEAR_TARGET = 0x1,
    CLEAR_ZBUFFER = 0x2,
    CLEAR_STENCIL = 0x4,
};

enum TextureFilter : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
};

// Fixed-function vertex format words.
enum FvfBits : uint32_t {
    FVF_XYZ = 0x002,
    FVF_XYZRHW = 0x004,
    FVF_NORMAL = 0x010,
    FVF_PSIZE = 0x020,
    FVF_DIFFUSE = 0x040,
    FVF_SPECULAR = 0x080,
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
    FVF_TEX4 = 0x400,
};
inline constexpr uint32_t FVF_SPRITE = 0x142;   // position, colour, one pair
inline constexpr uint32_t FVF_SCREEN = 0x144;   // pre-transformed, colour, one pair
inline constexpr uint32_t FVF_ELEMENT = 0x152;  // position, normal, colour, one pair

// Vertex declarations.
enum DeclType : uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,  // four bytes B, G, R, A, read as normalised colour
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_SHORT2 = 6,
    DECLTYPE_SHORT4 = 7,
    DECLTYPE_UNUSED = 17,
};

enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_TESSFACTOR = 8,
    DECLUSAGE_POSITIONT = 9,  // pre-transformed: pixel x, y, depth z, 1/w
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
    DECLUSAGE_DEPTH = 12,
    DECLUSAGE_SAMPLE = 13,
};

struct VertexElement {
    uint16_t stream;  // 0xFF ends the list
    uint16_t offset;
    uint8_t type;     // DeclType
    uint8_t method;   // 0
    uint8_t usage;    // DeclUsage
    uint8_t usage_index;
};
inline constexpr VertexElement DECL_END{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

enum QueryType : uint32_t {
    QUERYTYPE_OCCLUSION = 9,
};
enum QueryIssue : uint32_t {
    ISSUE_END = 0x1,
    ISSUE_BEGIN = 0x2,
};
enum QueryGetData : uint32_t {
    GETDATA_FLUSH = 0x1,
};

// Presentation intervals.
inline constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0;
inline constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
inline constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// ---------------------------------------------------------------- render states
enum RenderState : uint32_t {
    RS_ZENABLE = 7,              // any non-zero value is on
    RS_FILLMODE = 8,             // FillMode
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,            // Blend
    RS_DESTBLEND = 20,           // Blend
    RS_CULLMODE = 22,            // Cull
    RS_ZFUNC = 23,               // Cmp
    RS_ALPHAREF = 24,            // 0..255
    RS_ALPHAFUNC = 25,           // Cmp
    RS_DITHERENABLE = 26,        // accepted, no effect
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_FOGCOLOR = 34,            // A8R8G8B8 word
    RS_FOGTABLEMODE = 35,        // FogMode
    RS_FOGSTART = 36,            // float bits
    RS_FOGEND = 37,              // float bits
    RS_FOGDENSITY = 38,          // float bits
    RS_TEXTUREFACTOR = 60,       // A8R8G8B8 word
    RS_LIGHTING = 137,           // accepted, no effect: shaders light
    RS_POINTSIZE = 154,          // float bits
    RS_POINTSIZE_MIN = 155,      // float bits
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSIZE_MAX = 166,      // float bits
    RS_COLORWRITEENABLE = 168,   // bits 0-3: red, green, blue, alpha
    RS_BLENDOP = 171,            // BlendOp
    RS_SLOPESCALEDEPTHBIAS = 175,  // float bits
    RS_DEPTHBIAS = 195,          // float bits, in units of the depth range
};
inline constexpr uint32_t kRenderStateCount = 210;

enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
// Front faces are clockwise on screen: CULL_CCW removes the back faces.
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Cmp : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};
enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
};
enum BlendOp : uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};
enum FogMode : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };

// ---------------------------------------------------------------- texture stages
enum StageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11,
    TSS_TEXTURETRANSFORMFLAGS = 24,  // TTFF_COUNTn, plus TTFF_PROJECTED
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
};
inline constexpr uint32_t kStageStateCount = 33;
inline constexpr uint32_t kMaxStages = 4;

enum StageOp : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_ADDSIGNED = 8,
    TOP_SUBTRACT = 10,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_LERP = 26,
};

enum StageArg : uint32_t {
    TA_SELECTMASK = 0x0F,
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_COMPLEMENT = 0x10,      // 1 - value
    TA_ALPHAREPLICATE = 0x20,  // the alpha in every channel
};

enum TextureTransformFlags : uint32_t {
    TTFF_DISABLE = 0,
    TTFF_COUNT1 = 1,
    TTFF_COUNT2 = 2,
    TTFF_COUNT3 = 3,
    TTFF_COUNT4 = 4,
    TTFF_PROJECTED = 256,  // divide by the last counted coordinate
};

// ---------------------------------------------------------------- samplers
enum SamplerState : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,  // A8R8G8B8 word
    SAMP_MAGFILTER = 5,    // TextureFilter
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,    // TEXF_NONE: level 0 only
};
inline constexpr uint32_t kSamplerStateCount = 14;

enum TextureAddress : uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
};

// ---------------------------------------------------------------- helpers
// Render states that carry a float travel as its bits.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, 4);
    return u;
}
inline float BitsFloat(uint32_t u) {
    float f;
    __builtin_memcpy(&f, &u, 4);
    return f;
}

}  // namespace gfx
