/*
 * Builds a menu package from an XML file. LoadFileFromDisk parses the file into m_xml;
 * VisitPackage then moves through that one cursor, has the factories create objects and lets each
 * object accept this visitor, which fills it from the current node. Each successful EnterChild is
 * paired with a LeaveChild, and breaking a pair would leave the following reads at the wrong
 * level. Materials and fonts are read before the tags that look them up by name, and the links are
 * solved at the end.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_LoadVisitor.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "Menus/Common/FNT_Font.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_LinkSolverVisitor.h"
#include "Menus/Common/MNU_Package.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_LoadVisitor.cpp";
// Paths of this length or more are refused, so the longest accepted has 1023 characters.
constexpr size_t kPathSize = 1024;

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One "%d": white space, a sign, digits (at least one). Advances `pos`.
bool ScanInt(const std::string& s, size_t& pos, int32_t& out) {
    // Works on a copy of the position, so a failed scan changes neither `pos` nor `out`.
    size_t i = pos;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t digits = i;
    // Unsigned, so that too many digits wrap instead of overflowing a signed value: "4294967297"
    // gives 1. It also lets "-2147483648" through exactly.
    uint32_t value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10u + static_cast<uint32_t>(s[i++] - '0');
    // A sign without digits is no number.
    if (i == digits) return false;
    out = static_cast<int32_t>(negative ? 0u - value : value);
    pos = i;
    return true;
}

// One "%f" in the "C" conventions. Advances `pos`.
bool ScanReal(const std::string& s, size_t& pos, float& out) {
    // std::from_chars skips no white space and takes no plus sign, so both are handled here. It
    // also ignores the locale, which keeps the decimal point a point.
    size_t i = pos;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A second sign is refused here because from_chars would accept a minus of its own, as in
    // "+-5".
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return false;
    float value = 0.0f;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
    if (end == s.data() + i) return false;
    // from_chars leaves `value` unmodified in this case, so the sign of the exponent decides:
    // "1e50" becomes infinity and "1e-50" becomes 0.
    if (ec == std::errc::result_out_of_range) {
        // Like the C library: the magnitude saturates, tiny values give 0.
        bool huge = false;
        for (const char* c = s.data() + i; c < end; ++c) {
            if (*c == 'e' || *c == 'E') {
                huge = c + 1 < end && c[1] != '-';
                break;
            }
        }
        // The product exceeds the float range and so yields infinity.
        value = huge ? 3.402823466e+38f * 10.0f : 0.0f;
    }
    out = negative ? -value : value;
    pos = static_cast<size_t>(end - s.data());
    return true;
}
}  // namespace

namespace mnu {
int32_t ParseInt(const std::string& text) {
    size_t pos = 0;
    int32_t v = 0;
    // Text after the number is ignored, so "12px" gives 12, and text without a number gives 0.
    return ScanInt(text, pos, v) ? v : 0;
}

float ParseReal(const std::string& text) {
    size_t pos = 0;
    float v = 0.0f;
    return ScanReal(text, pos, v) ? v : 0.0f;
}

// Stops at the first value that does not scan and leaves the remaining slots as they were. Callers
// fill the array with the present values beforehand, so a short text changes just the leading
// ones.
int ScanInts(const std::string& text, int32_t* out, int count) {
    size_t pos = 0;
    int n = 0;
    while (n < count && ScanInt(text, pos, out[n])) ++n;
    return n;
}

int ScanReals(const std::string& text, float* out, int count) {
    size_t pos = 0;
    int n = 0;
    while (n < count && ScanReal(text, pos, out[n])) ++n;
    return n;
}

std::u16string Widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // Each byte becomes one character. The step through unsigned char keeps byte 0xE9 at 0x00E9,
    // where a signed char would extend to 0xFFE9.
    for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}
}  // namespace mnu

MNU_CLoadVisitor::MNU_CLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                   const std::list<MNU_CPackage*>& loaded)
    : m_pPackage(pPackage), m_RootPath(root_path ? root_path : ""), m_Loaded(loaded) {
    MNU_ASSERT(pPackage, kFile);
    // The root must be given and must not end in a backslash, since the separator is added when a
    // path is built from it.
    MNU_ASSERT_TEXT(!m_RootPath.empty(), "szRootPath[0] != 0", kFile);
    MNU_ASSERT_TEXT(m_RootPath.empty() || m_RootPath.back() != '\\', "szRootPath[strlen(szRootPath) - 1] != '\\\\'",
                    kFile);
    MNU_ASSERT_TEXT(m_RootPath.find("//") == std::string::npos && m_RootPath.find("\\\\") == std::string::npos,
                    "!strstr(szRootPath, \"//\") && !strstr(szRootPath, \"\\\\\\\\\")", kFile);
}

bool MNU_CLoadVisitor::LoadFileFromDisk(const char* file_name) {
    std::string name = file_name ? file_name : "";
    std::string path = m_RootPath;
    // Adds the separator only if the name does not bring one, as a doubled separator is refused
    // below.
    if (name.empty() || name[0] != '\\') path += '\\';
    path += name;
    bool clean = path.find("//") == std::string::npos && path.find("\\\\") == std::string::npos;
    MNU_ASSERT_TEXT(clean, "!strstr(szPath, \"//\") && !strstr(szPath, \"\\\\\\\\\")", kFile);
    if (!clean || path.size() >= kPathSize) return false;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes, PC_MAX_DATA_FILE_SIZE)) return false;
    // The length goes along with the data, so the file needs no terminating zero.
    return m_xml.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string MNU_CLoadVisitor::Read(const char* keyword) {
    // A missing mandatory keyword reads the child found before it.
    m_xml.FindChild(keyword);
    return m_xml.GetChildData();
}

bool MNU_CLoadVisitor::ReadOptional(const char* keyword, std::string& out) {
    // On a miss `out` is left alone, so the caller's default survives.
    if (!m_xml.FindChild(keyword)) return false;
    out = m_xml.GetChildData();
    return true;
}

// Callers take a negative result as an unknown name and then skip the node or keep the default.
int32_t MNU_CLoadVisitor::ReadEnum(int enumeration, const std::string& text) {
    return MNU_CUtil::ParseEnum(enumeration, text.c_str());
}

void MNU_CLoadVisitor::ReadLink(const char* keyword, MNU_CAreaLink& link, bool optional) {
    // Without this return an optional link that is missing would enter the child found before it
    // and take its PACKAGE and AREA.
    if (!m_xml.FindChild(keyword) && optional) return;
    if (!m_xml.EnterChild()) return;
    VisitLink(&link);
    m_xml.LeaveChild();
}

// Stores just the names. The pointers are set by the link solver once the package is complete.
void MNU_CLoadVisitor::VisitLink(MNU_CAreaLink* p) {
    if (!p || !p->GetLinkTags()) return;
    p->GetLinkTags()->m_PackageName = Read("PACKAGE");
    p->GetLinkTags()->m_AreaName = Read("AREA");
}

void MNU_CLoadVisitor::VisitPackage(MNU_CPackage* pPackage) {
    if (!pPackage) return;
    m_xml.FindElement();
    bool is_package = m_xml.GetTagName() == "PACKAGE";
    MNU_ASSERT_TEXT(is_package, "!strcmp(m_xml.GetTagName(), \"PACKAGE\")", kFile);
    if (is_package) {
        pPackage->SetName(Read("NAME").c_str());
        // Has to be known before ReadFonts, which picks the font layout by it.
        m_fVersion = mnu::ParseReal(Read("VERSION"));
        std::string text;
        if (ReadOptional("PAGESIZE", text)) {
            // Starts from the present size, so a PAGESIZE of "640" changes the width and keeps the
            // height.
            int32_t size[2] = {pPackage->m_PageWidth, pPackage->m_PageHeight};
            mnu::ScanInts(text, size, 2);
            pPackage->m_PageWidth = static_cast<int16_t>(size[0]);
            pPackage->m_PageHeight = static_cast<int16_t>(size[1]);
        }
        m_xml.FindChild("MATERIALS");
        if (m_xml.EnterChild()) {
            while (m_xml.FindChild()) {
                MNU_CMaterial* material = MNU_CFactory::GetInstance()->CreateMaterial();
                // Leaving before EnterChild keeps the cursor's level balanced.
                if (!material) continue;
                m_xml.EnterChild();
                // The material is filled first, so it has its name when the package receives it.
                material->Accept(this);
                m_xml.LeaveChild();
                pPackage->AddMaterial(material);
            }
            m_xml.LeaveChild();
        }
        // Substitutes come before the fonts because ReadFonts passes over names that have one.
        if (m_xml.FindChild("FONTSUBST") && m_xml.EnterChild()) {
            ReadFontSubstitutes();
            m_xml.LeaveChild();
        }
        if (m_xml.FindChild("FONTS") && m_xml.EnterChild()) {
            ReadFonts();
            m_xml.LeaveChild();
        }
        m_xml.FindChild("CHILDREN");
        if (m_xml.EnterChild()) {
            while (m_xml.FindChild()) {
                int32_t type = ReadEnum(MNU_ENUM_TAG_TYPE, m_xml.GetChildTagName());
                // Unknown tag kinds are skipped, and the rest of the package still loads.
                if (type < 0) continue;
                MNU_CArea* tag = MNU_CFactory::GetInstance()->CreateTag(type);
                if (!tag) continue;
                m_xml.EnterChild();
                tag->Accept(this);
                m_xml.LeaveChild();
                pPackage->AddTag(tag);
            }
            m_xml.LeaveChild();
        }
        // Looked up by name, so it has to wait until the tags are in the package.
        if (ReadOptional("LASTACTIVEAREA", text)) m_pLastActiveArea = MNU_CUtil::FindPage(pPackage, text.c_str());
        if (ReadOptional("DEFAULTMATERIAL", text)) {
            pPackage->SetDefaultMaterial(MNU_CUtil::FindMaterial(pPackage, text.c_str()));
        }
    }
    MNU_CLinkSolverVisitor solver(m_Loaded);
    // Runs after the last tag was added, so a link may name a tag that stands later in the file.
    pPackage->Accept(&solver);
    m_nUnresolved = solver.GetUnresolvedCount();
}

void MNU_CLoadVisitor::ReadFontSubstitutes() {
    FNT_CFontServer* server = FNT_CFontServer::Exists() ? FNT_CFontServer::GetInstance() : nullptr;
    while (m_xml.FindChild()) {
        int32_t kind = ReadEnum(MNU_ENUM_FONT_KIND, m_xml.GetChildTagName());
        // Without a font server the children are still stepped through, but no font is made.
        if (kind < 0 || !server) continue;
        FNT_CFont* font = server->MakeFont(kind);
        if (!font) continue;
        m_xml.EnterChild();
        std::string name = Read("NAME");
        std::string path = m_RootPath;
        path += "\\Fonts\\";
        font->Load(path, name.c_str());
        // The font reads its fields from the current node, so this has to happen before
        // LeaveChild.
        font->Accept(this);
        std::string replaces = Read("REPLACES");
        m_xml.LeaveChild();
        // Filed under the name of the font it replaces, which is the name FindSubstitute is asked
        // for in ReadFonts.
        m_pPackage->AddSubstitute(replaces.c_str(), font);
    }
}

void MNU_CLoadVisitor::ReadFonts() {
    FNT_CFontServer* server = FNT_CFontServer::Exists() ? FNT_CFontServer::GetInstance() : nullptr;
    if (!server) return;
    std::string path = m_RootPath;
    path += "\\Fonts\\";
    server->SetFontPath(path);
    // Up to and including version 4.0 a child's text is the font name and the kind is FNT_PIXMAP.
    // Later versions give the kind as the child's tag and the name in a NAME child.
    const bool by_kind = m_fVersion > 4.0f;
    while (m_xml.FindChild()) {
        if (!by_kind) {
            if (FNT_CFont* font = server->GetFont(m_xml.GetChildData().c_str(), FNT_PIXMAP)) m_pPackage->AddFont(font);
            continue;
        }
        int32_t kind = ReadEnum(MNU_ENUM_FONT_KIND, m_xml.GetChildTagName());
        if (kind < 0) continue;
        m_xml.EnterChild();
        std::string name = Read("NAME");
        // The test is inside the entered node, so LeaveChild below is reached with or without a
        // substitute.
        if (!m_pPackage->FindSubstitute(name.c_str())) {
            if (FNT_CFont* font = server->GetFont(name.c_str(), kind)) {
                font->Accept(this);
                m_pPackage->AddFont(font);
            }
        }
        m_xml.LeaveChild();
    }
}

void MNU_CLoadVisitor::VisitExternalFont(FNT_CExternalFont* p) {
    p->m_Size = static_cast<uint8_t>(mnu::ParseInt(Read("SIZE")));
    p->m_OffsetY = mnu::ParseInt(Read("OFFSETY"));
}

void MNU_CLoadVisitor::VisitMaterial(MNU_CMaterial* p) {
    std::string name = Read("NAME");
    MNU_ASSERT_TEXT(!name.empty(), "szName[0] != 0", kFile);
    p->SetName(name.c_str());
    // A material without a stage keeps its name and has no texture loaded here.
    if (!m_xml.FindChild("STAGE") || !m_xml.EnterChild()) return;
    p->SetBlendOp(mnu::ParseInt(Read("BLENDOP")));
    std::string file;
    // TGA is read only when FILE is missing.
    if (!ReadOptional("FILE", file)) file = Read("TGA");
    p->LoadTexture(m_pPackage, m_RootPath, file);
    std::string text;
    if (ReadOptional("REGION", text)) {
        // The file gives left, top, right, bottom, while m_Region holds left, right, top, bottom.
        // So "0 16 64 48" is stored as 0, 64, 16, 48.
        int32_t v[4] = {p->m_Region[0], p->m_Region[2], p->m_Region[1], p->m_Region[3]};  // l, t, r, b
        mnu::ScanInts(text, v, 4);
        p->m_Region[0] = v[0];
        p->m_Region[1] = v[2];
        p->m_Region[2] = v[1];
        p->m_Region[3] = v[3];
        p->m_bHasRegion = true;
    }
    m_xml.LeaveChild();
}

void MNU_CLoadVisitor::VisitArea(MNU_CArea* p) {
    p->SetName(Read("NAME").c_str());
    int32_t rate = mnu::ParseInt(Read("FRAMERATE"));
    // Zero would divide by zero below, so the area then keeps the frame time it already has. A
    // rate of 30 gives 1000 / 30 = 33 ms.
    if (rate > 0) {
        p->m_FrameMs = 1000 / rate;
    } else {
        PC_LogPrintf("[Warning] MNU_CLoadVisitor::VisitArea() - FRAMERATE %d of '%s' ignored\n", rate, p->GetName());
    }
    Read("CURRENTFRAME");  // every tag starts at time 0
    m_xml.FindChild("CHILDREN");
    if (m_xml.EnterChild()) {
        while (m_xml.FindChild()) {
            int32_t type = ReadEnum(MNU_ENUM_WIDGET_TYPE, m_xml.GetChildTagName());
            if (type < 0) continue;
            MNU_CElement* element = MNU_CFactory::GetInstance()->CreateElement(type);
            if (!element) continue;
            m_xml.EnterChild();
            element->Accept(this);
            m_xml.LeaveChild();
            p->AddElement(element);
        }
        m_xml.LeaveChild();
    }
    // Comes after the loop, so the time is applied to elements that already have their keyframes.
    p->SetTime(0.0f, false);
}

void MNU_CLoadVisitor::VisitPage(MNU_CPage* p) {
    VisitArea(p);
    // Neighbours are stored as names while the elements load, so they can be matched only when the
    // whole page has been read.
    MNU_CUtil::ResolveNeighbors(p);
}

void MNU_CLoadVisitor::ReadTimings(MNU_CButton* p, const char* const* names, int count) {
    // Bounded by both the name list and the button's own table. A state missing from the file
    // keeps its timing.
    for (int i = 0; i < count && static_cast<size_t>(i) < p->m_Timings.size(); ++i) {
        std::string text;
        if (ReadOptional(names[i], text)) p->m_Timings[static_cast<size_t>(i)] = mnu::ParseInt(text);
    }
}

void MNU_CLoadVisitor::VisitButton(MNU_CButton* p) {
    VisitArea(p);
    // The position of a name is the MNU_eFocusState value used as the index into m_Timings.
    static const char* const kStates[] = {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "OVER"};
    // The timings may stand under either keyword; STATES is tried when TIMINGS is missing.
    if (!m_xml.FindChild("TIMINGS")) m_xml.FindChild("STATES");
    if (!m_xml.EnterChild()) return;
    ReadTimings(p, kStates, 5);
    m_xml.LeaveChild();
}

void MNU_CLoadVisitor::VisitCheckBox(MNU_CCheckBox* p) {
    VisitArea(p);
    // The first five follow MNU_eFocusState and the rest MNU_eCheckState, so "CHKENABLED" lands at
    // index 5.
    static const char* const kStates[] = {"ENABLED",    "PRESSED",    "DISABLED",    "SELECTED",    "OVER",
                                          "CHKENABLED", "CHKPRESSED", "CHKDISABLED", "CHKSELECTED", "CHKOVER"};
    m_xml.FindChild("TIMINGS");
    if (!m_xml.EnterChild()) return;
    ReadTimings(p, kStates, 10);
    m_xml.LeaveChild();
}

void MNU_CLoadVisitor::VisitCursor(MNU_CCursor* p) {
    VisitArea(p);
    // Coordinates that the text does not give stay 0.
    int32_t hot[2] = {0, 0};
    mnu::ScanInts(Read("HOTSPOT"), hot, 2);
    p->SetHotSpot(static_cast<int16_t>(hot[0]), static_cast<int16_t>(hot[1]));
}

void MNU_CLoadVisitor::VisitElement(MNU_CElement* p) {
    p->SetName(Read("NAME").c_str());
    // The widget's type decides which kind of keyframe the factory makes; an element without a
    // widget asks with -1.
    const int type = p->GetWidget() ? p->GetWidget()->GetType() : -1;
    m_xml.FindChild("KEYFRAMES");
    if (m_xml.EnterChild()) {
        while (m_xml.FindChild()) {
            MNU_CKeyframe* key = MNU_CFactory::GetInstance()->CreateKeyframe(type);
            if (!key) continue;
            m_xml.EnterChild();
            key->Accept(this);
            m_xml.LeaveChild();
            p->AddKeyframe(key);
        }
        m_xml.LeaveChild();
    }
    // No EnterChild here: the widget's fields are children of the element's own node, next to NAME
    // and KEYFRAMES.
    if (p->GetWidget()) p->GetWidget()->Accept(this);
}

void MNU_CLoadVisitor::VisitFocusable(MNU_CFocusable* p) {
    VisitElement(p);
    m_xml.FindChild("NEIGHBORS");
    if (m_xml.EnterChild()) {
        static const char* const kDirections[] = {"UP", "DOWN", "LEFT", "RIGHT"};
        // Only names are stored; the neighbour elements may not have been read yet. The order of
        // kDirections fixes which index each direction has.
        for (int d = 0; d < 4; ++d) p->SetNeighborName(d, Read(kDirections[d]).c_str());
        m_xml.LeaveChild();
    }
    std::string text;
    if (ReadOptional("DEFAULT", text)) p->SetDefault(mnu::ParseInt(text) != 0);
}

void MNU_CLoadVisitor::VisitCheckable(MNU_CCheckable* p) { VisitFocusable(p); }
void MNU_CLoadVisitor::VisitRadioButton(MNU_CRadioButton* p) { VisitCheckable(p); }

void MNU_CLoadVisitor::VisitKeyframe(MNU_CKeyframe* p) {
    p->SetFrameIdx(mnu::ParseInt(Read("IDX")));
    int32_t curve = ReadEnum(MNU_ENUM_INTERPOLATION, Read("INTERPOLATION"));
    // An unknown curve name leaves the keyframe's curve as it was.
    if (curve >= 0) p->m_eInterpolation = curve;
    // The data's fields lie in the keyframe's own node, so they are read without entering a child.
    if (p->GetData()) p->GetData()->Accept(this);
    if (!m_xml.FindChild("ACTIONS") || !m_xml.EnterChild()) return;
    while (m_xml.FindChild()) {
        int32_t type = ReadEnum(MNU_ENUM_FRAME_ACTION, m_xml.GetChildTagName());
        if (type < 0) continue;
        MNU_CFrameAction* action = MNU_CFactory::GetInstance()->CreateAction(type);
        if (!action) continue;
        m_xml.EnterChild();
        action->Accept(this);
        m_xml.LeaveChild();
        p->m_Actions.emplace_back(action);
    }
    m_xml.LeaveChild();
}

void MNU_CLoadVisitor::VisitGotoFrame(MNU_CGotoFrameAction* p) {
    ReadLink("AREALINK", p->m_Link, false);
    // The target frame belongs to the linked area, whose pointer is still to be solved at this
    // point.
    p->m_FrameIdx = mnu::ParseInt(Read("FRAMEIDX"));
}
void MNU_CLoadVisitor::VisitContinue(MNU_CContinueAction* p) { ReadLink("AREALINK", p->m_Link, true); }
void MNU_CLoadVisitor::VisitStop(MNU_CStopAction* p) { ReadLink("AREALINK", p->m_Link, true); }

void MNU_CLoadVisitor::VisitElementData(MNU_CElementData* p) {
    std::string text;
    if (ReadOptional("ROTATION", text)) p->SetRotation(mnu::ParseReal(text));
}

void MNU_CLoadVisitor::VisitRectData(MNU_CRectData* p) {
    p->m_Rect.left = static_cast<int16_t>(mnu::ParseInt(Read("LEFT")));
    p->m_Rect.right = static_cast<int16_t>(mnu::ParseInt(Read("RIGHT")));
    p->m_Rect.top = static_cast<int16_t>(mnu::ParseInt(Read("TOP")));
    p->m_Rect.bottom = static_cast<int16_t>(mnu::ParseInt(Read("BOTTOM")));
    // The qualified name calls this class's version directly, without virtual dispatch.
    MNU_CLoadVisitor::VisitElementData(p);
}

void MNU_CLoadVisitor::VisitPositionData(MNU_CPositionData* p) {
    // Starts from the present position, so a text with one number changes x and keeps y.
    int32_t xy[2] = {p->m_X, p->m_Y};
    mnu::ScanInts(Read("POSITION"), xy, 2);
    p->m_X = static_cast<int16_t>(xy[0]);
    p->m_Y = static_cast<int16_t>(xy[1]);
    MNU_CLoadVisitor::VisitElementData(p);
}

namespace {
// "%d %d %d %d" into a colour's bytes from the lowest; bytes not given stay.
uint32_t ReadColorBytes(const std::string& text, uint32_t color) {
    int32_t v[4];
    // Only the first n values are set, and the loop reads no others. "255 128 0 64" gives
    // 0x400080FF, with the first number in the lowest byte.
    int n = mnu::ScanInts(text, v, 4);
    for (int i = 0; i < n; ++i) {
        color &= ~(0xFFu << (8 * i));
        color |= (static_cast<uint32_t>(v[i]) & 0xFFu) << (8 * i);
    }
    return color;
}
}  // namespace

void MNU_CLoadVisitor::VisitTextData(MNU_CTextData* p) {
    p->m_Color = ReadColorBytes(Read("COLOR"), p->m_Color);
    p->m_ShadowColor = ReadColorBytes(Read("SHADOWCOLOR"), p->m_ShadowColor);
    std::string text;
    if (ReadOptional("HEIGHT", text)) p->m_fHeight = mnu::ParseReal(text);
    if (ReadOptional("SHADOWOFFSETX", text)) p->m_ShadowOffsetX = static_cast<int8_t>(mnu::ParseInt(text));
    if (ReadOptional("SHADOWOFFSETY", text)) p->m_ShadowOffsetY = static_cast<int8_t>(mnu::ParseInt(text));
    // Scans into the field itself, so a text without a number keeps the old offset, where
    // ParseReal would give 0.
    if (ReadOptional("OFFSETY", text)) mnu::ScanReals(text, &p->m_fOffsetY, 1);
    MNU_CLoadVisitor::VisitRectData(p);
}

void MNU_CLoadVisitor::VisitImageData(MNU_CImageData* p) {
    std::string text;
    if (ReadOptional("ROTATIONCENTER", text)) {
        int32_t v[2] = {p->m_RotationCenterX, p->m_RotationCenterY};
        mnu::ScanInts(text, v, 2);
        p->m_RotationCenterX = static_cast<int16_t>(v[0]);
        p->m_RotationCenterY = static_cast<int16_t>(v[1]);
    }
    if (ReadOptional("TILING", text)) {
        // Tiling and offset start from the present pair, so a text with one number keeps the
        // second value.
        float v[2] = {p->m_fTilingU, p->m_fTilingV};
        mnu::ScanReals(text, v, 2);
        p->m_fTilingU = v[0], p->m_fTilingV = v[1];
    }
    if (ReadOptional("OFFSET", text)) {
        float v[2] = {p->m_fOffsetU, p->m_fOffsetV};
        mnu::ScanReals(text, v, 2);
        p->m_fOffsetU = v[0], p->m_fOffsetV = v[1];
    }
    static const char* const kColors[] = {"COLOR1", "COLOR2", "COLOR3", "COLOR4"};
    for (int i = 0; i < 4; ++i) {
        // Here a colour is one decimal number rather than four bytes. ParseInt wraps, so
        // "4294967295" arrives as -1 and the cast turns it into 0xFFFFFFFF.
        if (ReadOptional(kColors[i], text)) p->m_Colors[i] = static_cast<uint32_t>(mnu::ParseInt(text));
    }
    MNU_CLoadVisitor::VisitRectData(p);
}

void MNU_CLoadVisitor::VisitAreaInstance(MNU_CAreaInstance* p) {
    std::string text;
    if (ReadOptional("SYNCHRONIZED", text)) p->m_bSynchronized = mnu::ParseInt(text) != 0;
    ReadLink("LINK", p->m_Link, false);
}

void MNU_CLoadVisitor::VisitButtonInstance(MNU_CButtonInstance* p) {
    std::string text;
    if (ReadOptional("LABEL", text)) p->SetLabel(mnu::Widen(text));
    // Finds the material by name, which works because MATERIALS is read before CHILDREN.
    if (ReadOptional("MATERIAL", text)) p->m_pMaterial = MNU_CUtil::FindMaterial(m_pPackage, text.c_str());
    MNU_CLoadVisitor::VisitAreaInstance(p);
}

void MNU_CLoadVisitor::VisitCheckBoxInstance(MNU_CCheckBoxInstance* p) { VisitButtonInstance(p); }
void MNU_CLoadVisitor::VisitRadioButtonInstance(MNU_CRadioButtonInstance* p) { VisitCheckBoxInstance(p); }

void MNU_CLoadVisitor::VisitImage(MNU_CImage* p) {
    p->m_pMaterial = MNU_CUtil::FindMaterial(m_pPackage, Read("MATERIAL").c_str());
}

void MNU_CLoadVisitor::VisitText(MNU_CText* p) {
    std::string text;
    // The package's fonts and substitutes are in place by now, as both are read before the tags.
    if (ReadOptional("FONT", text)) p->m_pFont = m_pPackage->GetFont(text.c_str());
    if (ReadOptional("ALIGNMENT", text)) {
        int32_t a = ReadEnum(MNU_ENUM_ALIGNMENT, text);
        if (a >= 0) p->m_eAlignment = a;
    }
    // A missing keyword leaves the flag at its default; a present one sets it by whether the
    // number is nonzero.
    auto flag = [&](const char* keyword, bool& out) {
        std::string v;
        if (ReadOptional(keyword, v)) out = mnu::ParseInt(v) != 0;
    };
    flag("BOLD", p->m_bBold);
    flag("ITALICS", p->m_bItalics);
    flag("UNDERLINED", p->m_bUnderlined);
    // The older lookup order matters little to callers: WRAP is tried only when WRAPPING is
    // missing, so WRAPPING wins if both are there.
    if (ReadOptional("WRAPPING", text) || ReadOptional("WRAP", text)) p->m_bWrapping = mnu::ParseInt(text) != 0;
    flag("CLIPPING", p->m_bClipping);
    flag("ELLIPSIS", p->m_bEllipsis);
    flag("AUTOSIZED", p->m_bAutosized);
    if (ReadOptional("STRING", text)) p->SetString(mnu::Widen(text));
}

void MNU_CLoadVisitor::VisitEditBox(MNU_CEditBox* p) {
    std::string text;
    if (ReadOptional("LIMIT", text)) p->m_Limit = static_cast<int16_t>(mnu::ParseInt(text));
    ReadLink("FIELDLINK", p->m_FieldLink, false);
    ReadLink("CURSORLINK", p->m_CursorLink, false);
}

void MNU_CLoadVisitor::VisitList(MNU_CList* p) {
    std::string text;
    // Taken as it stands; the list's layout treats a negative count as 0 and limits the slots'
    // height.
    if (ReadOptional("BUTTONCOUNT", text)) p->m_ButtonCount = mnu::ParseInt(text);
    if (ReadOptional("HEADERFOOTERPOS", text)) {
        int32_t v = ReadEnum(MNU_ENUM_HEADER_FOOTER_POS, text);
        // An unknown name keeps the present position, so no negative value reaches the layout.
        if (v >= 0) p->m_eHeaderFooterPos = v;
    }
    ReadLink("ITEMLINK", p->m_ItemLink, false);
    ReadLink("HEADERLINK", p->m_HeaderLink, false);
    ReadLink("FOOTERLINK", p->m_FooterLink, false);
}

void MNU_CLoadVisitor::VisitSlider(MNU_CSlider* p) {
    int32_t lo = mnu::ParseInt(Read("RANGEMIN"));
    int32_t hi = mnu::ParseInt(Read("RANGEMAX"));
    // Both ends are read first, so the slider gets its range in one call.
    p->SetRange(lo, hi);
    p->m_Margin = mnu::ParseInt(Read("MARGIN"));
    int32_t orientation = ReadEnum(MNU_ENUM_ORIENTATION, Read("ORIENTATION"));
    if (orientation >= 0) p->m_eOrientation = orientation;
    ReadLink("HEADERLINK", p->m_HeaderLink, false);
    ReadLink("FOOTERLINK", p->m_FooterLink, false);
    ReadLink("HANDLELINK", p->m_HandleLink, false);
    ReadLink("SURFACELINK", p->m_SurfaceLink, false);
}
