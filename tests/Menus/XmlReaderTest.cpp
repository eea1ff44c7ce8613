/*
 * Parses short XML texts with the menu reader and checks its result, its error text, its entry
 * table and its cursor. Parse fills a flat table whose entry 0 stands for the document. The cursor
 * starts there, and FindElement, FindChild, EnterChild and LeaveChild move it along the links
 * between entries, while the getters read the entry it stands on. The stored error text outlives
 * later Parse calls, so these tests take success from the return value, and the tables of cases
 * use a new reader per case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Menus/Common/MNU_XmlReader.h"

namespace {

// The tag names and texts of the root's children, in order.
std::vector<std::pair<std::string, std::string>> Children(MNU_CXmlReader& r) {
    // Uses up the child cursor: the loop ends on the last child, so a second call on the same
    // element returns an empty list.
    std::vector<std::pair<std::string, std::string>> out;
    while (r.FindChild()) out.emplace_back(r.GetChildTagName(), r.GetChildData());
    return out;
}

// Text handling differs by kind of content. Plain content keeps its white space and has its
// entities decoded, while a CDATA section loses the white space around it and keeps its entities
// as written. An entity that is unknown or lacks its semicolon stays as text, so "&amp;&foo;"
// gives "&&foo;".
TEST(MenuXmlReader, ParsesTheFormatsEdgeCases) {
    using Kids = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        const char* error;  // null: the error text is not checked
        const char* root;
        Kids children;
    } cases[] = {
        {"declaration and comments before the root",
         "<?xml version=\"1.0\"?>\n<!-- one -->\n<!DOCTYPE x>\n<R><K>v</K></R>", true, nullptr, "R", {{"K", "v"}}},
        {"self-closing child, comment between, text child", "<A><B/><!-- x --><C>1</C></A>", true, nullptr, "A",
         {{"B", ""}, {"C", "1"}}},
        {"entities decoded, an unknown one kept", "<A><T>&lt;b&gt; &amp;&foo;</T></A>", true, nullptr, "A",
         {{"T", "<b> &&foo;"}}},
        {"apostrophe and quote entities", "<A><T>&apos;&quot;&amp</T></A>", true, nullptr, "A", {{"T", "'\"&amp"}}},
        {"CDATA with white space around it, not decoded", "<A><T> <![CDATA[a<b>&amp;]]> </T></A>", true, nullptr, "A",
         {{"T", "a<b>&amp;"}}},
        {"content kept whole, nothing trimmed", "<A><T>\n 12 \n</T></A>", true, nullptr, "A", {{"T", "\n 12 \n"}}},
        {"attributes ignored", "<A x=1 y=\"a>b\"><K>v</K></A>", true, nullptr, "A", {}},
        {"second root ignored", "<A><K>1</K></A><B><K>2</K></B>", true, nullptr, "A", {{"K", "1"}}},
        {"end tag ends at the text's end", "<A><K>1</K></A>", true, nullptr, "A", {{"K", "1"}}},
        {"content without a further <", "<A>text", false, "End tag of A element not found", nullptr, {}},
        {"end tag of another element", "<A></X>  ", false, "End tag does not correspond to A", nullptr, {}},
        {"end tag without a slash", "<A><K>1</K>< A>", false, nullptr, nullptr, {}},
        {"end tag cut short", "<A></", false, nullptr, nullptr, {}},
        {"a lone <", "<", false, "Abrupt end within tag", nullptr, {}},
        {"a quoted tag", "<\"A\">x</A>", false, "Tag starts with quote", nullptr, {}},
        {"unterminated start tag", "<A  ", false, "End of tag not found", nullptr, {}},
        {"unterminated comment", "<!-- never closed  ", false, "End of tag not found", nullptr, {}},
        {"no tag at all", "just text", false, "Element tag not found", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A reader reused here would carry the message of an earlier failed case into this one.
        MNU_CXmlReader r;
        ASSERT_EQ(r.Parse(c.text), c.ok);
        if (c.error) {
            EXPECT_EQ(r.GetError(), c.error);
        }
        if (!c.ok) {
            // A failed Parse leaves no partial tree: with the document entry alone, no search
            // finds anything and the child text reads as empty.
            EXPECT_EQ(r.GetCount(), 1) << "only the document entry stays";
            EXPECT_FALSE(r.FindElement());
            EXPECT_FALSE(r.FindChild());
            EXPECT_EQ(r.GetChildData(), "");
            continue;
        }
        // Makes the root the current element, so that the FindChild loop in Children walks the
        // root's children.
        ASSERT_TRUE(r.FindElement());
        EXPECT_EQ(r.GetTagName(), c.root);
        // An empty list skips the comparison, so such a row checks the root's tag and not that the
        // root has no children.
        if (!c.children.empty()) {
            EXPECT_EQ(Children(r), c.children);
        }
    }
}

// The name in the message is that of the innermost open element. In the second case "< q>" has no
// slash, so it opens a child q of A, and q is the element whose end is missing.
TEST(MenuXmlReader, EndTagMessagesNameTheElement) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"<A>text", "End tag of A element not found"},
        {"<A><B>x</B>< q>", "End tag of q element not found"},
        {"<A></X>", "End tag does not correspond to A"},
        {"<A></ ", "End tag not completed for element A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MNU_CXmlReader r;
        EXPECT_FALSE(r.Parse(std::string(c.text)));
        EXPECT_EQ(r.GetError(), c.error);
    }
}

// Empty and null input fail without touching the stored message, and a successful Parse does not
// clear it either. The text therefore says nothing about the latest call unless that call failed
// with a message of its own.
TEST(MenuXmlReader, EmptyTextFailsWithoutMessageAndKeepsTheLastError) {
    MNU_CXmlReader r;
    EXPECT_FALSE(r.Parse(std::string()));
    EXPECT_EQ(r.GetError(), "");
    EXPECT_FALSE(r.Parse("<"));
    EXPECT_FALSE(r.Parse(static_cast<const char*>(nullptr)));
    EXPECT_EQ(r.GetError(), "Abrupt end within tag") << "kept until a later error";
    EXPECT_TRUE(r.Parse("<A><B>1</B></A>"));
    EXPECT_EQ(r.GetError(), "Abrupt end within tag");
}

TEST(MenuXmlReader, TableFieldsOfASmallDocument) {
    //                 0         1         2
    //                 0123456789012345678901234
    const char* text = "<A><B/> <C>1</C></A>";
    MNU_CXmlReader r;
    ASSERT_TRUE(r.Parse(text));
    // The document entry plus A, B and C, in the order of their start tags.
    ASSERT_EQ(r.GetCount(), 4);
    using E = MNU_CXmlReader::Entry;
    // The document entry has no positions of its own; its 1 is the link to the root, entry 1.
    EXPECT_EQ(r.GetEntry(0), (E{0, 0, 0, 0, 0, 0, 1, 0}));
    // The end tag's ">" ends the text, so it is no token: the start of the
    // last token read ends the element.
    EXPECT_EQ(r.GetEntry(1), (E{0, 2, 16, 18, 20, 0, 2, 0}));
    // B closes itself, so the slash at 5 stands where an end tag would start. The ">" is at 6, and
    // 8 is the next tag, past the blank at 7. The links are parent 1, no child, and next sibling
    // 3.
    EXPECT_EQ(r.GetEntry(2), (E{3, 6, 5, 6, 8, 1, 0, 3}));
    // C's start tag spans 8 to 10 and its end tag 12 to 15; the next tag starts at 16. The last 0
    // means that no sibling follows.
    EXPECT_EQ(r.GetEntry(3), (E{8, 10, 12, 15, 16, 1, 0, 0}));
}

TEST(MenuXmlReader, CursorMovesForwardOnly) {
    MNU_CXmlReader r;
    ASSERT_TRUE(r.Parse("<P><NAME>n</NAME><X>x</X><NAME>second</NAME><S><T>t</T><U>u</U></S></P>"));
    // Before any element, FindChild reaches the root first.
    ASSERT_TRUE(r.FindChild("X"));
    EXPECT_EQ(r.GetChildData(), "x");
    // NAME before the cursor is not found again; the later one is.
    ASSERT_TRUE(r.FindChild("NAME"));
    EXPECT_EQ(r.GetChildData(), "second");
    EXPECT_FALSE(r.FindChild("NAME"));
    EXPECT_EQ(r.GetChildData(), "second") << "a failed search leaves the cursor";
    EXPECT_FALSE(r.FindChild("Name")) << "names are case-sensitive";
    EXPECT_FALSE(r.FindChild("NAM"));
    EXPECT_FALSE(r.FindChild("NAMES"));
    ASSERT_TRUE(r.FindChild("S"));
    // S becomes the current element with no child chosen yet, so the next search starts at T.
    ASSERT_TRUE(r.EnterChild());
    EXPECT_EQ(r.GetTagName(), "S");
    EXPECT_EQ(r.GetDepth(), 1);
    ASSERT_TRUE(r.FindChild("U"));
    EXPECT_FALSE(r.FindChild("T"));
    EXPECT_TRUE(r.LeaveChild());
    EXPECT_EQ(r.GetTagName(), "P");
    EXPECT_EQ(r.GetChildTagName(), "S") << "the element left is the current child";
    EXPECT_FALSE(r.FindChild());
    EXPECT_FALSE(r.LeaveChild()) << "not above the root";
    EXPECT_EQ(r.GetDepth(), 0);
}

// A prefix search accepts LABELTEXT for "LABEL". The exact search then goes on from there and
// needs the whole name, so it finds the second child.
TEST(MenuXmlReader, PrefixSearchMatchesTheStartOfATag) {
    MNU_CXmlReader r;
    ASSERT_TRUE(r.Parse("<P><LABELTEXT>a</LABELTEXT><LABEL>b</LABEL></P>"));
    ASSERT_TRUE(r.FindChild("LABEL", true));
    EXPECT_EQ(r.GetChildData(), "a");
    ASSERT_TRUE(r.FindChild("LABEL"));
    EXPECT_EQ(r.GetChildData(), "b");
}

TEST(MenuXmlReader, EnterChildWithoutChildrenFails) {
    MNU_CXmlReader r;
    ASSERT_TRUE(r.Parse("<P><E/></P>"));
    ASSERT_TRUE(r.EnterChild());  // the root's first child
    EXPECT_EQ(r.GetTagName(), "E");
    // E has no children, and the failed call leaves E as the current element.
    EXPECT_FALSE(r.EnterChild());
    EXPECT_EQ(r.GetTagName(), "E");
}

TEST(MenuXmlReader, LongTagNameIsCutInTheMessage) {
    std::string name(400, 'N');
    MNU_CXmlReader r;
    EXPECT_FALSE(r.Parse("<" + name + ">content"));
    const std::string& error = r.GetError();
    // The fixed words take 11 characters before the name and 18 after it, so 270 of the 400 N's
    // remain. The name is cut, not the end of the message.
    EXPECT_EQ(error.size(), 299u);
    EXPECT_EQ(error.rfind("End tag of NNN", 0), 0u);
    EXPECT_EQ(error.substr(error.size() - 18), " element not found");
}

// No element is closed here, yet the error is about depth: the bound stops the parse before the
// missing end tags are noticed. The same reader then parses 200 levels, so the failure leaves
// nothing behind that blocks it.
TEST(MenuXmlReader, DeepNestingFailsCleanly) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "<a>";
    MNU_CXmlReader r;
    EXPECT_FALSE(r.Parse(text));
    EXPECT_EQ(r.GetError(), "Elements nested too deeply");
    // Nesting within the bound still parses.
    std::string ok;
    for (int i = 0; i < 200; ++i) ok += "<a>";
    ok += "x";
    for (int i = 0; i < 200; ++i) ok += "</a>";
    EXPECT_TRUE(r.Parse(ok));
}

TEST(MenuXmlReader, ScansStopAtTheEndOfTheText) {
    // Every prefix of a document fails or parses without reading past it.
    const std::string full = "<?x?><A b=\"c\"><B><![CDATA[q]]></B><!-- c --><C>&amp;</C></A>";
    // Runs from the empty text up to the document without its final ">", which must fail too.
    for (size_t n = 0; n < full.size(); ++n) {
        MNU_CXmlReader r;
        EXPECT_FALSE(r.Parse(full.substr(0, n))) << n;
    }
    MNU_CXmlReader r;
    EXPECT_TRUE(r.Parse(full));
    // Text after an embedded NUL is not part of the document.
    EXPECT_FALSE(r.Parse(std::string("<A>\0</A>", 8)));
}

}  // namespace
