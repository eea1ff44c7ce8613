#pragma once
// Reader of menu package texts: a small XML-like markup turned into a flat
// table of elements with a forward-moving cursor over it. Tags are recognised
// by their first token; attributes are ignored; five entities are decoded.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MNU_CXmlReader {
public:
    // The eight fields of an element entry.
    enum Field { TAG_START, START_END, CONTENT_END, ELEMENT_END, NEXT_TAG, PARENT, FIRST_CHILD, NEXT_SIBLING };
    using Entry = std::array<int32_t, 8>;
    // Deeper nesting fails the parse instead of exhausting the stack.
    static constexpr int MAX_DEPTH = 256;

    MNU_CXmlReader();

    // Copies the text (up to its NUL or `size`), resets table and cursor and
    // parses the root element. The error text survives until the next error.
    bool Parse(const char* text);
    bool Parse(std::string_view text);

    bool FindElement(const char* name = nullptr, bool prefix = false);
    bool FindChild(const char* name = nullptr, bool prefix = false);
    bool EnterChild();
    bool LeaveChild();

    std::string GetTagName() const { return TagNameOf(m_iCurrent); }
    std::string GetChildTagName() const { return TagNameOf(m_iChild); }
    std::string GetChildData() const { return m_iChild ? GetData(m_iChild) : std::string(); }
    std::string GetData(int32_t element) const;

    const std::string& GetError() const { return m_Error; }
    int32_t GetCount() const { return m_nCount; }
    const Entry& GetEntry(int32_t index) const { return m_Entries[static_cast<size_t>(index)]; }
    int32_t GetDepth() const { return m_iDepth; }

private:
    struct Token {
        int32_t start = 0, end = 0, next = 0;
        bool quoted = false;
    };
    bool NextToken(int32_t pos, Token& out) const;
    int32_t FindChar(char c, int32_t from) const;
    int32_t FindText(std::string_view what, int32_t from) const;
    bool TokenMatches(int32_t tag_start, const char* name, bool prefix) const;
    std::string TagNameOf(int32_t element) const;
    int32_t NewEntry(int32_t parent);
    int32_t ParseElement(int32_t parent, int depth);
    int32_t Fail(const char* message, int32_t element_to_free);
    int32_t FailNamed(const char* format, int32_t element);
    void Reset();

    std::string m_Text;
    std::string m_Error;
    std::vector<Entry> m_Entries;
    int32_t m_nCount = 1;
    int32_t m_iCurrent = 0;
    int32_t m_iChild = 0;
    int32_t m_iDepth = 0;
};
