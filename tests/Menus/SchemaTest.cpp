/*
 * Feeds short package texts to the menu loader and checks the fonts, materials, tags, elements and
 * keyframes that come out. Pkg and Tag put the outer markup round a fragment, so a test writes out
 * only what it is about. Tests that look at packages held by root_ load through LoadText; those on
 * raw values and materials use LoadBase, which drives MNU_CLoadVisitor directly and notes the
 * unresolved links in unresolved_. Fonts made and asserts raised are recorded during a load, and a
 * test clears or takes them before it counts again.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_LoadVisitor.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Common/MNU_Util.h"

namespace {

using menutest::MadeFonts;
using menutest::Narrow;
using menutest::TakeAsserts;

// A package text: NAME, VERSION, then `body` (keywords after VERSION).
std::string Pkg(const std::string& name, const std::string& body, const std::string& version = "4.5") {
    // The strings go in unescaped, so body may carry whole elements. Version 4.5, the default, is
    // the one whose FONTS entries are typed; the older form needs an explicit 4 or 4.0.
    std::string s = "<PACKAGE>\n<NAME>";
    s += name;
    s += "</NAME>\n<VERSION>";
    s += version;
    s += "</VERSION>\n";
    s += body;
    s += "\n</PACKAGE>\n";
    return s;
}

// A tag of a type with elements.
std::string Tag(const std::string& type, const std::string& name, const std::string& elements,
                const std::string& after = "", const std::string& rate = "25") {
    // Whatever is passed as after lands behind CHILDREN and before the closing tag, the place for
    // parts such as STATES, TIMINGS or HOTSPOT. The rate is put in as the text it is, so a test
    // can send 0 or -5 to the loader.
    std::string s = "<" + type + "><NAME>" + name + "</NAME><FRAMERATE>" + rate +
                    "</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" + elements + "</CHILDREN>" + after + "</" +
                    type + ">";
    return s;
}

const char* kPlaceholder = R"(<PLACEHOLDER><NAME>Box</NAME><KEYFRAMES>
  <K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>1</LEFT><RIGHT>2</RIGHT><TOP>3</TOP><BOTTOM>4</BOTTOM></K>
</KEYFRAMES></PLACEHOLDER>)";

class Schema : public MenuTest {
protected:
    // The library's own loader, without the engine's localisation.
    std::unique_ptr<MNU_CPackage> LoadBase(const std::string& text) {
        // Gives null when the text does not parse, and then unresolved_ keeps its former value, -1
        // in a fresh fixture. The visitor lives only inside this call, so its count has to be
        // copied out before the return. The caller owns the package.
        auto p = std::make_unique<MNU_CPackage>("base");
        std::list<MNU_CPackage*> none;
        MNU_CLoadVisitor v(p.get(), "Menu", none);
        if (!v.GetReader().Parse(text)) return nullptr;
        p->Accept(&v);
        unresolved_ = v.GetUnresolvedCount();
        return p;
    }
    int32_t unresolved_ = -1;
    MNU_CArea* Only(MNU_CPackage* p) {
        // These are EXPECT checks because ASSERT needs a function returning void. The caller gets
        // null for a null package or one without tags and must test for it; with two or more tags
        // the check fails but the first tag still comes back.
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        EXPECT_EQ(p->GetTags().size(), 1u);
        return p->GetTags().empty() ? nullptr : p->GetTags()[0];
    }
};

TEST_F(Schema, FontsByVersion) {
    RecordFonts();
    // Under 4.0 an entry's own text is the font name, whatever the entry is called, so F and ANY
    // both give pixmap fonts. Under 4 the same rule meets a typed entry, whose own text is empty
    // since its content is a NAME child, and one font with an empty name results. Under 4.5 the
    // entry's tag picks the kind: three entries go in but two fonts are made and listed, as Vector
    // makes none.
    struct Case {
        const char* version;
        std::string fonts;
        std::vector<menutest::FontRecord> made;
        size_t listed;
    } cases[] = {
        {"4.0", "<FONTS><F>Big</F><ANY>Small</ANY></FONTS>",
         {{FNT_PIXMAP, "Big", "Menu\\Fonts\\"}, {FNT_PIXMAP, "Small", "Menu\\Fonts\\"}}, 2},
        {"4", "<FONTS><Pixmap><NAME>Big</NAME></Pixmap></FONTS>", {{FNT_PIXMAP, "", "Menu\\Fonts\\"}}, 1},
        {"4.5",
         "<FONTS><Pixmap><NAME>Big</NAME></Pixmap><External><NAME>Ext</NAME><SIZE>12</SIZE><OFFSETY>-3</OFFSETY>"
         "</External><Vector><NAME>Vec</NAME></Vector></FONTS>",
         {{FNT_PIXMAP, "Big", "Menu\\Fonts\\"}, {FNT_EXTERNAL, "Ext", "Menu\\Fonts\\"}}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The record runs on from load to load: without this the second case would find the first
        // one's two fonts ahead of its own.
        MadeFonts().clear();
        std::string name = "F" + std::to_string(n++);
        MNU_CPackage* p = LoadText(name + ".ZLK", Pkg(name, c.fonts + "<CHILDREN/>", c.version));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(MadeFonts().size(), c.made.size());
        for (size_t i = 0; i < c.made.size(); ++i) {
            EXPECT_EQ(MadeFonts()[i].kind, c.made[i].kind);
            EXPECT_EQ(MadeFonts()[i].name, c.made[i].name);
            EXPECT_EQ(MadeFonts()[i].path, c.made[i].path);
        }
        EXPECT_EQ(p->GetFonts().size(), c.listed);
        root_->ReleaseObject(p);
    }
    MadeFonts().clear();
    MNU_CPackage* p = LoadText("E.ZLK", Pkg("E", cases[2].fonts + "<CHILDREN/>"));
    auto* ext = dynamic_cast<FNT_CExternalFont*>(p->GetFont("Ext"));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->m_Size, 12);
    EXPECT_EQ(ext->m_OffsetY, -3);
    EXPECT_EQ(p->GetFont("ext"), nullptr) << "font names are case-sensitive";
    EXPECT_EQ(p->GetFont("Vec"), nullptr) << "vector fonts are not made";
}

// Sans takes the place of Big: Big's own entry makes no font, and the text asking for Big gets the
// Sans object. GetFonts counts only Body, since the substitute is kept apart from the package's
// fonts. The Vector substitute makes nothing, so Other has no replacement.
TEST_F(Schema, SubstitutesStandInForTheirFonts) {
    RecordFonts();
    std::string text = Pkg("S",
                           "<FONTSUBST><External><NAME>Sans</NAME><SIZE>9</SIZE><OFFSETY>1</OFFSETY>"
                           "<REPLACES>Big</REPLACES></External><Vector><NAME>V</NAME><REPLACES>Other</REPLACES>"
                           "</Vector></FONTSUBST>"
                           "<FONTS><Pixmap><NAME>Big</NAME></Pixmap><Pixmap><NAME>Body</NAME></Pixmap></FONTS>"
                           "<CHILDREN>" +
                               Tag("AREA", "A",
                                   "<TEXT><NAME>T</NAME><KEYFRAMES/><FONT>Big</FONT></TEXT>"
                                   "<TEXT><NAME>U</NAME><KEYFRAMES/><FONT>Body</FONT></TEXT>") +
                               "</CHILDREN>");
    MNU_CPackage* p = LoadText("S.ZLK", text);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(MadeFonts().size(), 2u) << "the substitute and Body; Big is not loaded";
    EXPECT_EQ(MadeFonts()[0].name, "Sans");
    EXPECT_EQ(MadeFonts()[0].path, "Menu\\Fonts\\");
    EXPECT_EQ(MadeFonts()[1].name, "Body");
    FNT_CFont* sub = p->FindSubstitute("Big");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(p->FindSubstitute("Other"), nullptr);
    EXPECT_EQ(p->GetFonts().size(), 1u);
    const auto& elements = p->GetTags()[0]->GetElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(static_cast<MNU_CText*>(elements[0]->GetWidget())->m_pFont, sub);
    EXPECT_EQ(static_cast<MNU_CText*>(elements[1]->GetWidget())->m_pFont, p->GetFonts()[0]);
}

// The page stands before the button and the check box it links to, so a link must also find a tag
// that comes later in the text. B1 names just UP, and that name is expected in all four
// directions; C1 names four and keeps its own.
TEST_F(Schema, FocusableElementsAndTemplates) {
    std::string page = Tag("PAGE", "P",
                           "<BUTTONINST><NAME>B1</NAME><KEYFRAMES/><LINK><PACKAGE>K</PACKAGE><AREA>Btn</AREA></LINK>"
                           "<NEIGHBORS><UP>B2</UP></NEIGHBORS><DEFAULT>1</DEFAULT></BUTTONINST>"
                           "<CHECKBOXINST><NAME>C1</NAME><KEYFRAMES/><LINK><PACKAGE>K</PACKAGE><AREA>Chk</AREA></LINK>"
                           "<NEIGHBORS><UP>u</UP><DOWN>d</DOWN><LEFT>l</LEFT><RIGHT>r</RIGHT></NEIGHBORS></CHECKBOXINST>");
    // STATES overwrites single entries of the button's timings: PRESSED is entry 1 and OVER entry
    // 4, so the list becomes 0, 11, 20, 30, 44 and the others keep their defaults.
    std::string button = Tag("BUTTON", "Btn", "", "<STATES><PRESSED>11</PRESSED><OVER>44</OVER></STATES>");
    // A check box reads TIMINGS instead. ENABLED 5 under STATES must have no effect, so entry 0
    // stays 0, while CHKOVER sets the last of ten entries to 99.
    std::string check = Tag("CHECKBOX", "Chk", "",
                            "<STATES><ENABLED>5</ENABLED></STATES><TIMINGS><CHKOVER>99</CHKOVER></TIMINGS>");
    MNU_CPackage* p = LoadText("K.ZLK", Pkg("K", "<CHILDREN>" + page + button + check + "</CHILDREN>"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetTags().size(), 3u);
    auto* b1 = dynamic_cast<MNU_CFocusable*>(p->GetTags()[0]->GetElements()[0]);
    ASSERT_NE(b1, nullptr);
    for (int d = 0; d < 4; ++d) EXPECT_STREQ(b1->GetNeighborName(d), "B2") << d;
    EXPECT_TRUE(b1->IsDefault());
    auto* c1 = dynamic_cast<MNU_CCheckable*>(p->GetTags()[0]->GetElements()[1]);
    ASSERT_NE(c1, nullptr);
    EXPECT_STREQ(c1->GetNeighborName(MNU_DIR_RIGHT), "r");
    EXPECT_FALSE(c1->IsDefault());
    auto* btn = dynamic_cast<MNU_CButton*>(p->GetTags()[1]);
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->m_Timings, (std::vector<int32_t>{0, 11, 20, 30, 44}));
    auto* chk = dynamic_cast<MNU_CCheckBox*>(p->GetTags()[2]);
    ASSERT_NE(chk, nullptr);
    EXPECT_EQ(chk->m_Timings, (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 99})) << "only TIMINGS";
    EXPECT_EQ(static_cast<MNU_CAreaInstance*>(b1->GetWidget())->m_Link.m_pTarget, btn);
    EXPECT_EQ(root_->GetLastUnresolvedCount(), 0);
    EXPECT_TRUE(TakeAsserts().empty());
}

TEST_F(Schema, KeyframesTimingAndPageSize) {
    // The keys are written in the wrong order, 20 before 0, and must come out sorted by index.
    std::string element = R"(<PLACEHOLDER><NAME>Box</NAME><KEYFRAMES>
  <K><IDX>20</IDX><INTERPOLATION>linear</INTERPOLATION><LEFT>100</LEFT><RIGHT>200</RIGHT><TOP>0</TOP><BOTTOM>10</BOTTOM><ROTATION>1.5</ROTATION></K>
  <K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>0</LEFT><RIGHT>100</RIGHT><TOP>0</TOP><BOTTOM>10</BOTTOM></K>
</KEYFRAMES></PLACEHOLDER>)";
    std::string tag = "<AREA><NAME>A</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>12</CURRENTFRAME><CHILDREN>" +
                      element + "</CHILDREN></AREA>";
    MNU_CPackage* p = LoadText("Size.ZLK", Pkg("Size", "<PAGESIZE>800 600</PAGESIZE><CHILDREN>" + tag + "</CHILDREN>"));
    MNU_CArea* a = Only(p);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_FrameMs, 100);
    EXPECT_FLOAT_EQ(a->m_fTime, 0.0f) << "CURRENTFRAME is not used";
    EXPECT_FALSE(a->m_bPlaying);
    MNU_CElement* e = a->GetElements()[0];
    ASSERT_EQ(e->m_Keyframes.size(), 2u);
    EXPECT_EQ(e->m_Keyframes[0]->GetFrameIdx(), 0);
    EXPECT_EQ(e->m_Keyframes[1]->GetFrameIdx(), 20);
    EXPECT_EQ(e->m_Keyframes[1]->m_eInterpolation, E_LINEAR);
    EXPECT_FLOAT_EQ(e->m_Keyframes[1]->GetData()->GetRotation(), 1.5f);
    // Posed at time 0: the first key's rectangle.
    EXPECT_EQ(static_cast<MNU_CRectData*>(e->GetWidget()->GetData())->m_Rect, (MNU_SRect{0, 100, 0, 10}));
    // One second at 100 ms a frame is frame 10, half-way from key 0 to key 20: left goes from 0 to
    // 50 and right from 100 to 150. Key 0 says None, so the blend follows the mode of the key
    // being approached.
    a->SetTime(1.0f, false);
    EXPECT_EQ(static_cast<MNU_CRectData*>(e->GetWidget()->GetData())->m_Rect, (MNU_SRect{50, 150, 0, 10}));
    // The page size is kept twice: in globals, which the latest successful load sets, and in the
    // package, which keeps its own.
    EXPECT_EQ(g_MenuPageWidth, 800);
    EXPECT_EQ(g_MenuPageHeight, 600);
    EXPECT_EQ(p->m_PageWidth, 800);
    // The last load decides, with the default page size.
    ASSERT_NE(LoadText("Plain.ZLK", Pkg("Plain", "<CHILDREN/>")), nullptr);
    EXPECT_EQ(g_MenuPageWidth, 640);
    EXPECT_EQ(g_MenuPageHeight, 480);
    // A failed load leaves the page size.
    EXPECT_EQ(root_->LoadPackage("Menu", "Missing.ZLK"), nullptr);
    EXPECT_EQ(LoadText("Bad.ZLK", "<PACKAGE><NAME>x</NAME>"), nullptr);
    EXPECT_EQ(g_MenuPageWidth, 640);
    // Size and Plain; neither failed load leaves a package behind.
    EXPECT_EQ(root_->GetPackages().size(), 2u);
}

TEST_F(Schema, ValueSyntax) {
    std::string image = R"(<IMAGE><NAME>I</NAME><KEYFRAMES>
  <K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><ROTATIONCENTER>7</ROTATIONCENTER><TILING>2.5 3</TILING>
     <OFFSET>0.25</OFFSET><COLOR1>4294967295</COLOR1><COLOR2>-1</COLOR2><COLOR3>  +16</COLOR3><COLOR4>4294967296</COLOR4>
     <LEFT>5</LEFT><TOP>7</TOP><BOTTOM>9</BOTTOM></K>
</KEYFRAMES><MATERIAL>m</MATERIAL></IMAGE>)";
    // The byte E9 sits in an ordinary literal between two raw ones, because a raw literal would
    // keep the backslash and the letters as text. It is a single byte in the package and must
    // arrive as the one UTF-16 unit 00E9.
    std::string text = R"(<TEXT><NAME>T</NAME><KEYFRAMES>
  <K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><COLOR>1 2 3 4</COLOR><SHADOWCOLOR>16 32</SHADOWCOLOR>
     <HEIGHT>12.5</HEIGHT><SHADOWOFFSETX>-2</SHADOWOFFSETX><SHADOWOFFSETY>300</SHADOWOFFSETY><OFFSETY>0.5</OFFSETY>
     <LEFT>0</LEFT><RIGHT>10</RIGHT><TOP>0</TOP><BOTTOM>10</BOTTOM></K>
</KEYFRAMES><ALIGNMENT>right</ALIGNMENT><BOLD>1</BOLD><WRAP>1</WRAP><CLIPPING>0</CLIPPING><STRING>caf)"
                       "\xE9"
                       R"(</STRING></TEXT>
<TEXT><NAME>W</NAME><KEYFRAMES/><WRAPPING>0</WRAPPING><WRAP>1</WRAP></TEXT>
<AREAINST><NAME>P</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><POSITION>7</POSITION></K></KEYFRAMES>
  <SYNCHRONIZED>1</SYNCHRONIZED><LINK><PACKAGE>V</PACKAGE><AREA></AREA></LINK></AREAINST>)";
    std::string cursor = Tag("CURSOR", "Cur", "", "<HOTSPOT>5</HOTSPOT>");
    auto owned = LoadBase(Pkg("V", "<CHILDREN>" + Tag("AREA", "A", image + text) + cursor + "</CHILDREN>"));
    ASSERT_NE(owned, nullptr);
    MNU_CPackage* p = owned.get();
    const auto& el = p->GetTags()[0]->GetElements();
    ASSERT_EQ(el.size(), 4u);
    // The class of a key's data goes with the widget: an image has MNU_CImageData, a text
    // MNU_CTextData, an area instance MNU_CPositionData. The static casts here rely on the order
    // of the elements in the text above.
    auto* id = static_cast<MNU_CImageData*>(el[0]->m_Keyframes[0]->GetData());
    EXPECT_EQ(id->m_RotationCenterX, 7);
    EXPECT_EQ(id->m_RotationCenterY, 5) << "a number not given keeps its default";
    EXPECT_FLOAT_EQ(id->m_fTilingU, 2.5f);
    EXPECT_FLOAT_EQ(id->m_fTilingV, 3.0f);
    EXPECT_FLOAT_EQ(id->m_fOffsetU, 0.25f);
    EXPECT_FLOAT_EQ(id->m_fOffsetV, 0.0f);
    EXPECT_EQ(id->m_Colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(id->m_Colors[1], id->m_Colors[0]) << "4294967295 and -1 are the same colour";
    EXPECT_EQ(id->m_Colors[2], 16u);
    EXPECT_EQ(id->m_Colors[3], 0u) << "wraps modulo 2^32";
    // RIGHT is missing: it reads the text of the child found before (LEFT).
    EXPECT_EQ(id->m_Rect, (MNU_SRect{5, 5, 7, 9}));
    EXPECT_EQ(static_cast<MNU_CImage*>(el[0]->GetWidget())->m_pMaterial, nullptr) << "no such material";
    auto* td = static_cast<MNU_CTextData*>(el[1]->m_Keyframes[0]->GetData());
    EXPECT_EQ(td->m_Color, 0x04030201u) << "blue, green, red, alpha from the lowest byte";
    // 16 and 32 fill the two lowest bytes as 0x10 and 0x20; the bytes not given stay at 0xFF.
    EXPECT_EQ(td->m_ShadowColor, 0xFFFF2010u);
    EXPECT_FLOAT_EQ(td->m_fHeight, 12.5f);
    EXPECT_EQ(td->m_ShadowOffsetX, -2);
    // 300 - 256 = 44.
    EXPECT_EQ(td->m_ShadowOffsetY, 44) << "one signed byte";
    EXPECT_FLOAT_EQ(td->m_fOffsetY, 0.5f);
    auto* t = static_cast<MNU_CText*>(el[1]->GetWidget());
    EXPECT_EQ(t->m_eAlignment, 2);
    EXPECT_TRUE(t->m_bBold);
    EXPECT_TRUE(t->m_bWrapping) << "WRAP when there is no WRAPPING";
    EXPECT_FALSE(t->m_bClipping);
    EXPECT_EQ(t->GetString(), std::u16string(u"caf\u00E9"));
    EXPECT_FALSE(static_cast<MNU_CText*>(el[2]->GetWidget())->m_bWrapping) << "WRAPPING decides";
    auto* pd = static_cast<MNU_CPositionData*>(el[3]->m_Keyframes[0]->GetData());
    EXPECT_EQ(pd->m_X, 7);
    EXPECT_EQ(pd->m_Y, 0);
    EXPECT_TRUE(static_cast<MNU_CAreaInstance*>(el[3]->GetWidget())->m_bSynchronized);
    auto* cur = dynamic_cast<MNU_CCursor*>(p->GetTags()[1]);
    ASSERT_NE(cur, nullptr);
    // HOTSPOT 5 is stored negated, and the missing second number counts as 0.
    EXPECT_EQ(cur->m_OffsetX, -5);
    EXPECT_EQ(cur->m_OffsetY, 0);
    EXPECT_EQ(MNU_CUtil::FindPage(p, "cur"), cur) << "a cursor is found like a page";
    EXPECT_EQ(MNU_CUtil::FindElement(p->GetTags()[0], "i"), el[0]);
    EXPECT_EQ(unresolved_, 0) << "an empty area name wants no link";
}

TEST_F(Schema, MaterialsAndDefault) {
    // FILE wins over TGA in Pic, and Old shows that TGA alone is still read. Raw text keeps the
    // backslashes as they are.
    std::string materials = R"(<MATERIALS>
  <M><NAME>Plain</NAME></M>
  <M><NAME>Pic</NAME><STAGE><BLENDOP>300</BLENDOP><FILE>\Texture\pic.tga</FILE><TGA>\no.tga</TGA>
     <REGION>1 2 3 4</REGION></STAGE></M>
  <M><NAME>Old</NAME><STAGE><BLENDOP>2</BLENDOP><TGA>\Texture\old.tga</TGA><REGION>9</REGION></STAGE></M>
</MATERIALS>)";
    // The widgets write pic and OLD for materials named Pic and Old, so these lookups must ignore
    // case.
    std::string page = Tag("PAGE", "P",
                           "<IMAGE><NAME>I</NAME><KEYFRAMES/><MATERIAL>pic</MATERIAL></IMAGE>"
                           "<BUTTONINST><NAME>B</NAME><KEYFRAMES/><LABEL>Go</LABEL><MATERIAL>OLD</MATERIAL>"
                           "<LINK><PACKAGE>M</PACKAGE><AREA></AREA></LINK><NEIGHBORS><UP/></NEIGHBORS></BUTTONINST>");
    auto owned = LoadBase(Pkg("M", materials + "<CHILDREN>" + page +
                                       "</CHILDREN><LASTACTIVEAREA>p</LASTACTIVEAREA>"
                                       "<DEFAULTMATERIAL>Pic</DEFAULTMATERIAL>"));
    ASSERT_NE(owned, nullptr);
    MNU_CPackage* p = owned.get();
    const auto& m = p->GetMaterials();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_STREQ(m[0]->GetName(), "Plain");
    EXPECT_EQ(m[0]->m_TexturePath, "") << "no STAGE: no texture";
    EXPECT_EQ(m[1]->m_BlendOp, 44);
    // The path in the text starts with a backslash and is put behind the folder given to the
    // visitor, Menu.
    EXPECT_EQ(m[1]->m_TexturePath, "Menu\\Texture\\pic.tga");
    // The second and third numbers change places: 1 2 3 4 is stored as 1, 3, 2, 4.
    EXPECT_EQ(std::vector<int32_t>(m[1]->m_Region, m[1]->m_Region + 4), (std::vector<int32_t>{1, 3, 2, 4}));
    EXPECT_EQ(m[2]->m_TexturePath, "Menu\\Texture\\old.tga");
    EXPECT_EQ(std::vector<int32_t>(m[2]->m_Region, m[2]->m_Region + 4), (std::vector<int32_t>{9, 0, 0, 0}));
    EXPECT_EQ(p->GetDefaultMaterial(), m[1]);
    const auto& el = p->GetTags()[0]->GetElements();
    EXPECT_EQ(static_cast<MNU_CImage*>(el[0]->GetWidget())->m_pMaterial, m[1]);
    auto* b = static_cast<MNU_CButtonInstance*>(el[1]->GetWidget());
    EXPECT_EQ(b->m_pMaterial, m[2]);
    EXPECT_EQ(Narrow(b->GetLabel()), "Go") << "the library's loader keeps the label";
}

TEST_F(Schema, BadInputIsSkippedAndTheRestLoads) {
    std::string long_name(40, 'L');
    // Four tags go in and three come out, since WIDGET is no known type. The long-named area is
    // given four elements and keeps two, the placeholder and Act. In Act's key the mode Bouncy
    // falls back to None, and of the two actions only Stop remains.
    std::string body = "<CHILDREN>" + Tag("WIDGET", "W", kPlaceholder) +
                       Tag("AREA", long_name,
                           std::string("<MOVIE><NAME>Mv</NAME><KEYFRAMES/></MOVIE><GADGET/>") + kPlaceholder +
                               R"(<AREAINST><NAME>Act</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>Bouncy</INTERPOLATION>
                               <POSITION>1 2</POSITION><ACTIONS><Jump/><Stop/></ACTIONS></K></KEYFRAMES>
                               <LINK><PACKAGE>B</PACKAGE><AREA></AREA></LINK></AREAINST>)") +
                       Tag("AREA", "Zero", kPlaceholder, "", "0") + Tag("AREA", "Neg", "", "", "-5") + "</CHILDREN>";
    MNU_CPackage* p = LoadText("B.ZLK", Pkg("B", body));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetTags().size(), 3u) << "the unknown tag type is skipped";
    MNU_CArea* a = p->GetTags()[0];
    EXPECT_EQ(std::string(a->GetName()), std::string(31, 'L')) << "a long name is cut to its field";
    ASSERT_EQ(a->GetElements().size(), 2u) << "MOVIE and an unknown widget are skipped";
    MNU_CElement* act = a->GetElements()[1];
    ASSERT_EQ(act->m_Keyframes.size(), 1u);
    EXPECT_EQ(act->m_Keyframes[0]->m_eInterpolation, E_NONE);
    ASSERT_EQ(act->m_Keyframes[0]->m_Actions.size(), 1u);
    EXPECT_EQ(act->m_Keyframes[0]->m_Actions[0]->GetType(), MNU_FA_STOP);
    EXPECT_EQ(p->GetTags()[1]->m_FrameMs, 100) << "FRAMERATE 0 keeps 100 ms";
    EXPECT_EQ(p->GetTags()[2]->m_FrameMs, 100);
    // Taking the asserts also empties the list, so the check at the end sees only what the last
    // load raised. The two bad frame rates raise none: they go to the log.
    std::vector<std::string> asserts = TakeAsserts();
    // WIDGET, MOVIE (named but unsupported), GADGET, Bouncy, Jump.
    EXPECT_EQ(asserts, std::vector<std::string>(5, "false"));
    std::string log = Log();
    EXPECT_NE(log.find("[Warning] MNU_CLoadVisitor::VisitArea() - FRAMERATE 0 of 'Zero' ignored\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("'Zero'"), log.rfind("'Zero'")) << "noted once";
    EXPECT_NE(log.find("FRAMERATE -5 of 'Neg'"), std::string::npos);
    // Not a package at all.
    EXPECT_NE(LoadText("N.ZLK", "<NOTAPACKAGE><NAME>n</NAME></NOTAPACKAGE>"), nullptr);
    // A wrong root tag costs one assert, yet a package comes back rather than null.
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"!strcmp(m_xml.GetTagName(), \"PACKAGE\")"}));
}

}  // namespace
