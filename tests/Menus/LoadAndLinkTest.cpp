/*
 * Builds menu packages as markup strings, loads them through the MenuTest fixture and checks the
 * object tree that results. The small string helpers nest into each other, so a test reads as a
 * package with areas, widgets and links inside. The first group covers finding the file,
 * localising texts and attaching front end handlers; the second covers turning link names into
 * area pointers. Load order matters throughout: a link resolves only against its own package or
 * one loaded before it, and localised text must be set before the load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_LinkSolverVisitor.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Engine/MNU_VorlLoadVisitor.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCdatapack.h"

namespace {

using menutest::Narrow;
using menutest::TakeAsserts;

// The keyword becomes the enclosing tag, so one helper serves LINK, ITEMLINK, AREALINK and the
// rest. Empty package and area names make a link that points nowhere and is not counted as
// unresolved.
std::string Link(const std::string& kw, const std::string& package, const std::string& area) {
    return "<" + kw + "><PACKAGE>" + package + "</PACKAGE><AREA>" + area + "</AREA></" + kw + ">";
}

std::string Area(const std::string& type, const std::string& name, const std::string& elements,
                 const std::string& after = "") {
    return "<" + type + "><NAME>" + name + "</NAME><FRAMERATE>25</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" +
           elements + "</CHILDREN>" + after + "</" + type + ">";
}

std::string Pkg(const std::string& name, const std::string& tags) {
    return "<PACKAGE><NAME>" + name + "</NAME><VERSION>4.5</VERSION><CHILDREN>" + tags + "</CHILDREN></PACKAGE>";
}

std::string Text(const std::string& name, const std::string& string = "") {
    return "<TEXT><NAME>" + name + "</NAME><KEYFRAMES/><STRING>" + string + "</STRING></TEXT>";
}

// The label starts as "raw", so a test can tell whether localisation replaced it.
std::string Button(const std::string& name, const std::string& package, const std::string& area) {
    return "<BUTTONINST><NAME>" + name + "</NAME><KEYFRAMES/><LABEL>raw</LABEL>" + Link("LINK", package, area) +
           "<NEIGHBORS><UP/><DOWN/><LEFT/><RIGHT/></NEIGHBORS></BUTTONINST>";
}

using LoadVisitor = MenuTest;

// The path is root and file joined, in lower case, with backslashes turned into slashes. A leading
// backslash in the file name adds no second separator: "Menu" and "\Sub\X.ZLK" give
// "menu/sub/x.zlk".
TEST_F(LoadVisitor, DataPackNames) {
    struct Case {
        const char* root;
        const char* file;
        const char* path;
    } cases[] = {
        {"Menu", "QAR4Common.ZLK", "menu/qar4common.zlk"},
        {"Menu", "\\Sub\\X.ZLK", "menu/sub/x.zlk"},
        {"Menu\\Deep", "A.zlk", "menu/deep/a.zlk"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MNU_CVorlLoadVisitor::DataPackPath(c.root, c.file), c.path);
    }
    // Pack entries are stored under the lower-case path, while the package takes its name from the
    // NAME tag inside the text, not from the file.
    UsePack({{"menu/qar4common.zlk", Pkg("Common", "")}, {"menu/sub/x.zlk", Pkg("X", "")}});
    MNU_CPackage* common = root_->LoadPackage("Menu", "QAR4Common.ZLK");
    ASSERT_NE(common, nullptr);
    EXPECT_STREQ(common->GetName(), "Common");
    MNU_CPackage* x = root_->LoadPackage("Menu", "\\Sub\\X.ZLK");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(root_->FindPackage("X"), x);
    EXPECT_EQ(root_->FindPackage("x"), nullptr) << "package names compare with case";
    EXPECT_TRUE(TakeAsserts().empty());
}

TEST_F(LoadVisitor, FallsBackToTheDisk) {
    dir_->Write("menu/OnDisk.zlk", Pkg("Disk", ""));
    // Without a data pack, and with a data pack that lacks the entry.
    MNU_CPackage* a = root_->LoadPackage("Menu", "ONDISK.ZLK");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "Disk");
    UsePack({{"menu/other.zlk", Pkg("Other", "")}});
    EXPECT_NE(root_->LoadPackage("Menu", "OnDisk.ZLK"), nullptr);
    EXPECT_EQ(root_->LoadPackage("Menu", "Nowhere.ZLK"), nullptr);
    // The same file loaded twice gives two packages, and the failed load adds none.
    EXPECT_EQ(root_->GetPackages().size(), 2u);
}

TEST_F(LoadVisitor, TextsAndLabelsAreLocalised) {
    // Must be set before LoadText, which writes it into the pack. Sections are named after areas
    // and keys after elements. The byte E9 is one character in the single-byte text and becomes
    // U+00E9 in the wide string.
    local_ = "[P_Main]\r\nTitle=Hello\r\nGo=Start \xE9\r\n[A_Box]\r\nNote=Boxed\r\nInner=From box\r\n"
             "[T_Btn]\r\nCaption=never\r\n";
    // The order of these tags is part of the test, because texts registered under a BUTTON wait
    // for the next AREA or PAGE and take its section. Caption is therefore looked up in A_Box, not
    // in T_Btn.
    std::string tags =
        Area("BUTTON", "T_Btn", Text("Caption", "tmpl")) +                       // template: waits
        Area("AREA", "A_Box", Text("Note", "n") + Text("Inner")) +                // localised under A_Box
        Area("PAGE", "P_Main", Text("Title", "t") + Button("Go", "L", "T_Btn") + Text("Missing", "m") +
                                   "<PLACEHOLDER><NAME>Title2</NAME><KEYFRAMES/></PLACEHOLDER>");
    MNU_CPackage* p = LoadText("L.ZLK", Pkg("L", tags));
    ASSERT_NE(p, nullptr);
    // Takes the tag index and the element index within it. The cast is unchecked, so the indices
    // must name a text: in P_Main these are 0 and 2, since the button sits at 1.
    auto text = [&](int tag, int el) {
        return Narrow(static_cast<MNU_CText*>(p->GetTags()[size_t(tag)]->GetElements()[size_t(el)]->GetWidget())
                          ->GetString());
    };
    // The template's text was registered first and localised under the
    // next AREA, where the key is missing.
    EXPECT_EQ(text(0, 0), " ");
    EXPECT_EQ(text(1, 0), "Boxed");
    EXPECT_EQ(text(1, 1), "From box");
    EXPECT_EQ(text(2, 0), "Hello");
    EXPECT_EQ(text(2, 2), " ") << "a missing key gives a blank";
    auto* go = static_cast<MNU_CButtonInstance*>(p->GetTags()[2]->GetElements()[1]->GetWidget());
    EXPECT_EQ(go->GetLabel(), std::u16string(u"Start \u00E9"));
}

TEST_F(LoadVisitor, EveryLoadedPageGoesToTheFrontEnd) {
    // A page the front end knows gets its handlers as it loads; others none.
    PCMenuManager manager;
    manager.RegisterAllPageHandlers();
    // The load reaches the front end through this global, so it has to be set, with the page
    // handlers registered, before LoadText runs.
    g_pPCMenuManager = &manager;
    std::string tags = Area("BUTTON", "T_Btn", Text("Caption", "tmpl")) +
                       Area("PAGE", "P_Options", Button("Back", "L", "T_Btn") + Button("Video", "L", "T_Btn")) +
                       Area("PAGE", "P_Other", Button("Go", "L", "T_Btn"));
    MNU_CPackage* p = LoadText("L.ZLK", Pkg("L", tags));
    // Cleared before the first assertion that can leave the test, so the global never outlives the
    // local manager it points to.
    g_pPCMenuManager = nullptr;
    ASSERT_NE(p, nullptr);
    for (int el : {0, 1}) {
        auto* f = dynamic_cast<MNU_CFocusable*>(p->GetTags()[1]->GetElements()[size_t(el)]);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetHandlers().size(), 4u) << "its own, Escape, hover and select, shared by the page's elements";
    }
    auto* go = dynamic_cast<MNU_CFocusable*>(p->GetTags()[2]->GetElements()[0]);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->GetHandlers().empty());
    // Two buttons list four handlers each, yet the total is four, so the elements refer to the
    // same objects.
    EXPECT_EQ(manager.GetHandlerCount(PCMenu_C_PackageCount), 4u) << "loaded outside the manager: kept by it";
    // Released while the manager still exists. Left alone, the package would live until TearDown,
    // after the manager and the handlers it keeps are gone.
    root_->ReleaseObject(p);
}

// ------------------------------------------------------------ links

using LinkSolver = MenuTest;

TEST_F(LinkSolver, ResolvesOwnAndEarlierPackages) {
    // Loaded first so that Main can link into it. It has no links of its own, hence the count of
    // zero below.
    std::string common = Pkg("Common", Area("AREA", "A_Frame", "") + Area("AREA", "A_Item", ""));
    MNU_CPackage* c = LoadText("Common.ZLK", common);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(root_->GetLastUnresolvedCount(), 0);
    // The position of each widget here is its index in the checks below: area instances 0 to 3,
    // list 4, slider 5, edit box 6, placeholder 7. Area names match without regard to case
    // ("a_local" finds A_Local), package names do not.
    std::string widgets =
        "<AREAINST><NAME>Own</NAME><KEYFRAMES/>" + Link("LINK", "Main", "a_local") + "</AREAINST>" +
        "<AREAINST><NAME>Far</NAME><KEYFRAMES/>" + Link("LINK", "Common", "a_frame") + "</AREAINST>" +
        "<AREAINST><NAME>Later</NAME><KEYFRAMES/>" + Link("LINK", "Later", "A_X") + "</AREAINST>" +
        "<AREAINST><NAME>CaseOfPackage</NAME><KEYFRAMES/>" + Link("LINK", "common", "A_Frame") + "</AREAINST>" +
        "<LIST><NAME>L</NAME><KEYFRAMES/>" + Link("ITEMLINK", "Common", "A_Item") + Link("HEADERLINK", "", "") +
        Link("FOOTERLINK", "Main", "A_Local") + "<NEIGHBORS/></LIST>" +
        "<SLIDER><NAME>S</NAME><KEYFRAMES/><RANGEMIN>0</RANGEMIN><RANGEMAX>10</RANGEMAX><MARGIN>2</MARGIN>"
        "<ORIENTATION>Vertical</ORIENTATION>" +
        Link("HEADERLINK", "Main", "A_Local") + Link("FOOTERLINK", "Common", "A_Item") +
        Link("HANDLELINK", "Common", "A_Frame") + Link("SURFACELINK", "Main", "Nope") + "<NEIGHBORS/></SLIDER>" +
        "<EDITBOX><NAME>E</NAME><KEYFRAMES/><LIMIT>8</LIMIT>" + Link("FIELDLINK", "Common", "A_Frame") +
        Link("CURSORLINK", "Main", "A_Cursor") + "<NEIGHBORS/></EDITBOX>" +
        "<PLACEHOLDER><NAME>Act</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION>"
        "<LEFT>0</LEFT><RIGHT>0</RIGHT><TOP>0</TOP><BOTTOM>0</BOTTOM><ACTIONS><Stop/><Continue>" +
        Link("AREALINK", "Main", "A_Local") + "</Continue><GotoFrame>" + Link("AREALINK", "Common", "A_Gone") +
        "<FRAMEIDX>3</FRAMEIDX></GotoFrame></ACTIONS></K></KEYFRAMES></PLACEHOLDER>";
    // The page comes before the areas it links to, so links can only be solved once all tags of
    // the package exist.
    std::string main = Pkg("Main", Area("PAGE", "P_Main", widgets) + Area("AREA", "A_Local", "") +
                                       Area("AREA", "A_Cursor", ""));
    MNU_CPackage* m = LoadText("Main.ZLK", main);
    ASSERT_NE(m, nullptr);
    // Later (not loaded), "common" (case differs), Nope and A_Gone.
    EXPECT_EQ(root_->GetLastUnresolvedCount(), 4);
    // FindPage finds AREA tags by name as well as pages.
    MNU_CArea* local = MNU_CUtil::FindPage(m, "A_Local");
    MNU_CArea* frame = MNU_CUtil::FindPage(c, "A_Frame");
    MNU_CArea* item = MNU_CUtil::FindPage(c, "A_Item");
    MNU_CArea* cursor = MNU_CUtil::FindPage(m, "A_Cursor");
    const auto& el = m->GetTags()[0]->GetElements();
    // Valid for indices 0 to 3 only, because the cast to an area instance is not checked.
    auto link = [&](int i) -> MNU_CAreaLink& { return static_cast<MNU_CAreaInstance*>(el[size_t(i)]->GetWidget())->m_Link; };
    EXPECT_EQ(link(0).m_pTarget, local);
    EXPECT_EQ(link(0).m_pPackage, m) << "its own package, before it is listed";
    EXPECT_EQ(link(1).m_pTarget, frame);
    EXPECT_EQ(link(1).m_pPackage, c);
    EXPECT_EQ(link(2).m_pTarget, nullptr);
    EXPECT_EQ(link(2).m_pPackage, nullptr);
    EXPECT_EQ(link(3).m_pTarget, nullptr);
    auto* list = static_cast<MNU_CList*>(el[4]->GetWidget());
    EXPECT_EQ(list->m_ItemLink.m_pTarget, item);
    // This link was empty in the text: null like a failed link, but not among the four counted
    // above.
    EXPECT_EQ(list->m_HeaderLink.m_pTarget, nullptr);
    EXPECT_EQ(list->m_FooterLink.m_pTarget, local);
    auto* slider = static_cast<MNU_CSlider*>(el[5]->GetWidget());
    EXPECT_EQ(slider->m_RangeMax, 10);
    EXPECT_EQ(slider->m_Margin, 2);
    EXPECT_EQ(slider->m_eOrientation, 1);
    EXPECT_EQ(slider->m_HeaderLink.m_pTarget, local);
    EXPECT_EQ(slider->m_FooterLink.m_pTarget, item);
    EXPECT_EQ(slider->m_HandleLink.m_pTarget, frame);
    EXPECT_EQ(slider->m_SurfaceLink.m_pTarget, nullptr);
    auto* edit = static_cast<MNU_CEditBox*>(el[6]->GetWidget());
    EXPECT_EQ(edit->m_Limit, 8);
    EXPECT_EQ(edit->m_FieldLink.m_pTarget, frame);
    EXPECT_EQ(edit->m_CursorLink.m_pTarget, cursor);
    EXPECT_FALSE(cursor->m_bVisible) << "the edit box shows its cursor area only with the focus";
    const auto& actions = el[7]->m_Keyframes[0]->m_Actions;
    ASSERT_EQ(actions.size(), 3u);
    // Stop carries no link in the text, yet its link member exists and stays null.
    EXPECT_EQ(actions[0]->m_Link.m_pTarget, nullptr);
    EXPECT_EQ(actions[1]->m_Link.m_pTarget, local);
    // The frame index is kept although the area of this action was not found.
    EXPECT_EQ(static_cast<MNU_CGotoFrameAction*>(actions[2].get())->m_FrameIdx, 3);
    // The names are dropped once resolved, for every link.
    std::vector<const MNU_CAreaLink*> all = {&link(0), &link(1), &link(2), &link(3), &list->m_ItemLink,
                                             &list->m_HeaderLink, &list->m_FooterLink, &slider->m_HeaderLink,
                                             &slider->m_FooterLink, &slider->m_HandleLink, &slider->m_SurfaceLink,
                                             &edit->m_FieldLink, &edit->m_CursorLink};
    for (const auto& a : actions) all.push_back(&a->m_Link);
    for (const MNU_CAreaLink* l : all) {
        EXPECT_EQ(l->GetLinkTags(), nullptr);
    }
    // Unresolved links are counted but raise no assert.
    EXPECT_TRUE(TakeAsserts().empty());

    // Releasing the common package clears every link into it.
    root_->ReleaseObject(c);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(root_->FindPackage("Common"), nullptr);
    EXPECT_EQ(link(1).m_pTarget, nullptr);
    EXPECT_EQ(list->m_ItemLink.m_pTarget, nullptr);
    EXPECT_EQ(slider->m_FooterLink.m_pTarget, nullptr);
    EXPECT_EQ(slider->m_HandleLink.m_pTarget, nullptr);
    EXPECT_EQ(edit->m_FieldLink.m_pTarget, nullptr);
    EXPECT_EQ(link(0).m_pTarget, local) << "links within the package stay";
    EXPECT_EQ(slider->m_HeaderLink.m_pTarget, local);
    EXPECT_EQ(actions[1]->m_Link.m_pTarget, local);
    // Drawing and updating with cleared links does nothing.
    m->GetTags()[0]->SetTime(0.0f, true);
    m->GetTags()[0]->Draw();
}

TEST_F(LinkSolver, WalkOrderVisitsWidgetThenKeyframes) {
    // A solver over a hand-built package counts what it cannot resolve.
    MNU_CPackage p("Hand");
    auto* tag = new MNU_CArea;
    tag->SetName("T");
    p.AddTag(tag);
    MNU_CElement* e = MNU_CFactory::GetInstance()->CreateElement(MNU_WT_AREAINST);
    auto* inst = static_cast<MNU_CAreaInstance*>(e->GetWidget());
    // A new link already owns the object holding its names; solving fills the target and drops
    // that object.
    inst->m_Link.GetLinkTags()->m_PackageName = "Hand";
    inst->m_Link.GetLinkTags()->m_AreaName = "t";
    tag->AddElement(e);
    // With no other packages given, "Hand" can only match the package being visited. The area name
    // "t" again matches "T" without regard to case.
    std::list<MNU_CPackage*> none;
    MNU_CLinkSolverVisitor solver(none);
    p.Accept(&solver);
    EXPECT_EQ(solver.GetUnresolvedCount(), 0);
    EXPECT_EQ(inst->m_Link.m_pTarget, tag) << "an instance may show its own tag";
    EXPECT_EQ(inst->m_Link.GetLinkTags(), nullptr);
    // A package name of 32 characters given by code is refused and cut.
    MNU_CPackage longer(std::string(32, 'p').c_str());
    EXPECT_EQ(std::string(longer.GetName()), std::string(31, 'p'));
    // The recorder lets execution go on after a failed assert, so the cut name can be checked.
    // Comparing the whole list also shows that nothing earlier in the test asserted.
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"strlen(szName) < MAX_NAME"}));
}

}  // namespace
