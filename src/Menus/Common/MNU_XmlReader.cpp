/*
 * Turns XML text into a table of entries that hold offsets into a private copy of the text, linked
 * by index to parent, first child and next sibling. Parse builds the table by recursive descent,
 * with NextToken splitting the text. The find, enter and leave methods then move a cursor made of
 * a current element and a child within it, so Parse must succeed before they find an element.
 * GetData cuts an element's text out of the copy on request. Entry 0 stands for the document,
 * which frees index 0 to mean "none" in the links and the cursor.
 */
#include "Menus/Common/MNU_XmlReader.h"

#include <cstdio>
#include <cstring>

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The double quote is missing on purpose: NextToken handles it first, as the start of a quoted
// token.
bool IsDelimiter(char c) {
    return c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!';
}
constexpr size_t kMessageSize = 300;
}  // namespace

// Parsing empty text fails but still creates entry 0, which the other methods index.
MNU_CXmlReader::MNU_CXmlReader() { Parse(std::string_view()); }

void MNU_CXmlReader::Reset() {
    m_Entries.assign(1, Entry{});
    m_nCount = 1;
    m_iCurrent = m_iChild = m_iDepth = 0;
}

bool MNU_CXmlReader::Parse(const char* text) { return Parse(text ? std::string_view(text) : std::string_view()); }

bool MNU_CXmlReader::Parse(std::string_view text) {
    // The copy stops at an embedded NUL, as the text's end.
    size_t nul = text.find('\0');
    m_Text.assign(text.substr(0, nul));
    Reset();
    if (m_Text.empty()) return false;
    // A first guess that saves regrowth: 6400 characters reserve 108 entries. NewEntry extends the
    // table when this is too few.
    size_t wanted = m_Text.size() / 64 + 8;
    if (m_Entries.size() < wanted) m_Entries.resize(wanted, Entry{});
    int32_t root = ParseElement(0, 0);
    // Zero fails as well: at the top level it means an end tag came before an element. The reset
    // drops half-built entries, so later finds return false.
    if (root <= 0) {
        Reset();
        return false;
    }
    m_Entries[0][FIRST_CHILD] = root;
    return true;
}

int32_t MNU_CXmlReader::FindChar(char c, int32_t from) const {
    if (from < 0) from = 0;
    if (static_cast<size_t>(from) >= m_Text.size()) return -1;
    size_t at = m_Text.find(c, static_cast<size_t>(from));
    return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t MNU_CXmlReader::FindText(std::string_view what, int32_t from) const {
    if (from < 0) from = 0;
    if (static_cast<size_t>(from) >= m_Text.size()) return -1;
    size_t at = m_Text.find(what, static_cast<size_t>(from));
    return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

// Gives the next token at or after `pos` with inclusive ends, quotes left out, and `next` just
// behind it. A delimiter is a token of its own, so `</a>` reads as `<`, `/`, `a`, `>`. An empty
// quoted string has `end` one below `start`, and `out` is untouched on failure.
bool MNU_CXmlReader::NextToken(int32_t pos, Token& out) const {
    const int32_t n = static_cast<int32_t>(m_Text.size());
    if (pos < 0) pos = 0;
    while (pos < n && IsSpace(m_Text[static_cast<size_t>(pos)])) ++pos;
    if (pos >= n) return false;
    Token t;
    char c = m_Text[static_cast<size_t>(pos)];
    if (c == '"') {
        int32_t close = FindChar('"', pos + 1);
        t.quoted = true;
        t.start = pos + 1;
        if (close < 0) {
            t.end = n - 1;
            t.next = n;
        } else {
            t.end = close - 1;
            t.next = close + 1;
        }
    } else if (IsDelimiter(c)) {
        t.start = t.end = pos;
        t.next = pos + 1;
    } else {
        int32_t e = pos;
        while (e < n && !IsDelimiter(m_Text[static_cast<size_t>(e)]) && !IsSpace(m_Text[static_cast<size_t>(e)])) ++e;
        t.start = pos;
        t.end = e - 1;
        t.next = e;
    }
    // A token that reaches the very end of the text is no token.
    if (t.next >= n) return false;
    out = t;
    return true;
}

// Growing may move the table, so a reference to an entry must not be kept across this call;
// callers hold indices and look the entry up again. With 8 entries in use and the table full, it
// grows to 13.
int32_t MNU_CXmlReader::NewEntry(int32_t parent) {
    if (static_cast<size_t>(m_nCount) >= m_Entries.size()) {
        m_Entries.resize(static_cast<size_t>(m_nCount) + static_cast<size_t>(m_nCount) / 2 + 1, Entry{});
    }
    int32_t index = m_nCount++;
    Entry& e = m_Entries[static_cast<size_t>(index)];
    // The slot may have been given back by a failed or empty attempt and still hold old offsets.
    e = Entry{};
    e[PARENT] = parent;
    return index;
}

int32_t MNU_CXmlReader::Fail(const char* message, int32_t element_to_free) {
    m_Error = message;
    // Just the newest entry can be given back by lowering the count; an older one stays until
    // Reset.
    if (element_to_free == m_nCount - 1) --m_nCount;
    return -1;
}

int32_t MNU_CXmlReader::FailNamed(const char* format, int32_t element) {
    // The message must fit its 300-character buffer: the tag name is cut so
    // that the whole message stays within 299 characters.
    std::string name = TagNameOf(element);
    size_t fixed = std::strlen(format) - 2;  // without "%s"
    // "End tag of %s element not found" has 29 fixed characters, which leaves 270 for the name.
    size_t room = kMessageSize - 1 - fixed;
    if (name.size() > room) name.resize(room);
    char buffer[kMessageSize];
    std::snprintf(buffer, sizeof buffer, format, name.c_str());
    // Comes after TagNameOf, which answers only for entries below the count, while this may drop
    // the element.
    return Fail(buffer, element);
}

// Parses the next element inside `parent`, children included, and returns its index, 0 when no
// further child follows, or -1 after an error. The parent's CONTENT_END is the scan position
// shared between the calls: each starts there, and the parent moves it past every finished child.
int32_t MNU_CXmlReader::ParseElement(int32_t parent, int depth) {
    const int32_t n = static_cast<int32_t>(m_Text.size());
    // The search for a first child counts as a level, so an element at MAX_DEPTH passes only when
    // self-closing.
    if (depth > MAX_DEPTH) {
        m_Error = "Elements nested too deeply";
        return -1;
    }
    int32_t self = NewEntry(parent);
    int32_t pos = m_Entries[static_cast<size_t>(parent)][CONTENT_END];
    int32_t open = -1, close = -1;
    bool named = false;
    while (!named) {
        open = FindChar('<', pos);
        if (open < 0) {
            // Inside an element the missing end tag is the enclosing
            // element's error, which names it.
            if (parent != 0) {
                --m_nCount;
                return 0;
            }
            return Fail("Element tag not found", self);
        }
        // Moves the parent past skipped comments too, so on a return of 0 at an end tag it points
        // at that tag's `<`. In `<a><!--x--></a>` it ends at 11; left at 3, the end tag check
        // would meet the comment instead.
        m_Entries[static_cast<size_t>(parent)][CONTENT_END] = open;
        Token tok;
        if (!NextToken(open + 1, tok)) return Fail("Abrupt end within tag", self);
        if (tok.quoted) return Fail("Tag starts with quote", self);
        char c = m_Text[static_cast<size_t>(tok.start)];
        char after = tok.start + 1 < n ? m_Text[static_cast<size_t>(tok.start + 1)] : '\0';
        // Comments, CDATA sections and processing instructions may contain `>`, so each is skipped
        // to its own terminator; other `!` markup ends at the first `>`.
        std::string_view terminator = ">";
        if (c == '?') {
            terminator = "?>";
        } else if (c == '!') {
            terminator = after == '[' ? "]]>" : after == '-' ? "-->" : ">";
        } else if (c == '/') {
            // No child here: the entry reserved above is still the newest and is handed back.
            --m_nCount;
            return 0;
        } else {
            named = true;
        }
        close = FindText(terminator, tok.next);
        if (close < 0) return Fail("End of tag not found", self);
        pos = close;
    }
    Entry* e = &m_Entries[static_cast<size_t>(self)];
    (*e)[TAG_START] = open;
    (*e)[START_END] = close;
    // Self-closing: ELEMENT_END equals START_END, the mark by which GetData recognises such an
    // element.
    if (close > 0 && m_Text[static_cast<size_t>(close - 1)] == '/') {
        (*e)[CONTENT_END] = close - 1;
        (*e)[ELEMENT_END] = close;
    } else {
        (*e)[CONTENT_END] = close + 1;
        int32_t last_child = 0;
        for (;;) {
            int32_t child = ParseElement(self, depth + 1);
            if (child < 0) {
                if (self == m_nCount - 1) --m_nCount;
                return -1;
            }
            if (child == 0) break;
            Entry& me = m_Entries[static_cast<size_t>(self)];
            if (last_child == 0) {
                me[FIRST_CHILD] = child;
            } else {
                m_Entries[static_cast<size_t>(last_child)][NEXT_SIBLING] = child;
            }
            last_child = child;
            me[CONTENT_END] = m_Entries[static_cast<size_t>(child)][ELEMENT_END] + 1;
        }
        // The end tag.
        int32_t lt = FindChar('<', m_Entries[static_cast<size_t>(self)][CONTENT_END]);
        if (lt < 0) return FailNamed("End tag of %s element not found", self);
        int count = 0;
        int32_t end = -1, last_start = lt, scan = lt + 1;
        Token tok;
        while (NextToken(scan, tok)) {
            ++count;
            scan = tok.next;
            last_start = tok.start;
            if (tok.quoted) continue;
            if (count == 1 && m_Text[static_cast<size_t>(tok.start)] != '/') {
                return FailNamed("Expecting end tag of element %s", self);
            }
            // The second token must be the start tag's whole name: `<ab>` is not closed by `</a>`,
            // nor `<a>` by `</ab>`.
            if (count == 2 && !TokenMatches(m_Entries[static_cast<size_t>(self)][TAG_START],
                                            std::string(m_Text, static_cast<size_t>(tok.start),
                                                        static_cast<size_t>(tok.end - tok.start + 1))
                                                .c_str(),
                                            false)) {
                return FailNamed("End tag does not correspond to %s", self);
            }
            if (count > 1 && m_Text[static_cast<size_t>(tok.start)] == '>' && tok.start == tok.end) {
                end = tok.start;
                break;
            }
        }
        if (end < 0) {
            if (count < 2) return FailNamed("End tag not completed for element %s", self);
            // A `>` that ends the text is not a token, so the loop can run out after the name. In
            // `<a></a>` the end then becomes 5, the start of the last token read.
            end = last_start;
        }
        // Looked up again because parsing the children may have moved the table.
        e = &m_Entries[static_cast<size_t>(self)];
        (*e)[CONTENT_END] = lt;
        (*e)[ELEMENT_END] = end;
    }
    e = &m_Entries[static_cast<size_t>(self)];
    int32_t next = FindChar('<', (*e)[ELEMENT_END]);
    (*e)[NEXT_TAG] = next < 0 ? n : next;
    return self;
}

// Compares the tag's name with `name`, which may go on after it: "Button/Text" matches a Button
// tag, since `/` may follow. With `prefix`, "But" matches Button as well; without it, a shorter
// name fails.
bool MNU_CXmlReader::TokenMatches(int32_t tag_start, const char* name, bool prefix) const {
    Token tok;
    if (!NextToken(tag_start + 1, tok)) return false;
    size_t token_len = static_cast<size_t>(tok.end - tok.start + 1);
    size_t name_len = std::strlen(name);
    size_t len = token_len;
    if (prefix && name_len < len) len = name_len;
    if (name_len < len) return false;
    if (m_Text.compare(static_cast<size_t>(tok.start), len, name, len) != 0) return false;
    char following = name[len];
    return following == '\0' || following == ' ' || following == '=' || following == '/' || following == '[';
}

std::string MNU_CXmlReader::TagNameOf(int32_t element) const {
    if (element <= 0 || element >= m_nCount) return {};
    Token tok;
    if (!NextToken(m_Entries[static_cast<size_t>(element)][TAG_START] + 1, tok)) return {};
    return m_Text.substr(static_cast<size_t>(tok.start), static_cast<size_t>(tok.end - tok.start + 1));
}

// Searches forward from behind the current element, or from the root when there is none, so
// repeated calls step through siblings of the same name. A miss leaves the cursor where it was.
bool MNU_CXmlReader::FindElement(const char* name, bool prefix) {
    if (m_nCount <= 1) return false;
    int32_t candidate = m_iCurrent == 0 ? m_Entries[0][FIRST_CHILD]
                                        : m_Entries[static_cast<size_t>(m_iCurrent)][NEXT_SIBLING];
    for (; candidate != 0; candidate = m_Entries[static_cast<size_t>(candidate)][NEXT_SIBLING]) {
        if (!name || !*name || TokenMatches(m_Entries[static_cast<size_t>(candidate)][TAG_START], name, prefix)) {
            m_iCurrent = candidate;
            m_iChild = 0;
            return true;
        }
    }
    return false;
}

// Moves only the child half of the cursor once an element is current. Among children a, b, a,
// successive searches for "a" give the first, the third, then false.
bool MNU_CXmlReader::FindChild(const char* name, bool prefix) {
    if (m_iCurrent == 0 && !FindElement()) return false;
    int32_t candidate = m_iChild ? m_Entries[static_cast<size_t>(m_iChild)][NEXT_SIBLING]
                                 : m_Entries[static_cast<size_t>(m_iCurrent)][FIRST_CHILD];
    for (; candidate != 0; candidate = m_Entries[static_cast<size_t>(candidate)][NEXT_SIBLING]) {
        if (!name || !*name || TokenMatches(m_Entries[static_cast<size_t>(candidate)][TAG_START], name, prefix)) {
            m_iChild = candidate;
            return true;
        }
    }
    return false;
}

bool MNU_CXmlReader::EnterChild() {
    if (m_iChild == 0) {
        if (m_iCurrent == 0 && !FindElement()) return false;
        int32_t first = m_Entries[static_cast<size_t>(m_iCurrent)][FIRST_CHILD];
        if (first == 0) return false;
        m_iChild = first;
    }
    m_iCurrent = m_iChild;
    m_iChild = 0;
    ++m_iDepth;
    return true;
}

bool MNU_CXmlReader::LeaveChild() {
    if (m_iCurrent == 0) return false;
    int32_t parent = m_Entries[static_cast<size_t>(m_iCurrent)][PARENT];
    if (parent == 0) return false;
    // The element just left becomes the child, so the next FindChild goes on with its following
    // sibling.
    m_iChild = m_iCurrent;
    m_iCurrent = parent;
    --m_iDepth;
    return true;
}

std::string MNU_CXmlReader::GetData(int32_t element) const {
    if (element <= 0 || element >= m_nCount) return {};
    const Entry& e = m_Entries[static_cast<size_t>(element)];
    if (e[FIRST_CHILD] != 0) return {};
    if (e[ELEMENT_END] == e[START_END]) return {};  // self-closing
    const int32_t begin = e[START_END] + 1;
    const int32_t end = e[CONTENT_END];
    if (end <= begin) return {};
    Token tok;
    // Twelve characters are the shortest section: 9 for the opening and 3 for `]]>`. Its body is
    // returned undecoded, and text around the section is dropped.
    if (NextToken(begin, tok) && !tok.quoted && tok.start < end && m_Text[static_cast<size_t>(tok.start)] == '<' &&
        tok.start + 12 <= end && m_Text.compare(static_cast<size_t>(tok.start) + 1, 8, "![CDATA[") == 0) {
        int32_t body = tok.start + 9;
        int32_t stop = FindText("]]>", body);
        if (stop >= 0 && stop < end) {
            return m_Text.substr(static_cast<size_t>(body), static_cast<size_t>(stop - body));
        }
    }
    static constexpr struct {
        std::string_view name;
        char c;
    } kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
    std::string out;
    out.reserve(static_cast<size_t>(end - begin));
    for (int32_t i = begin; i < end; ++i) {
        char c = m_Text[static_cast<size_t>(i)];
        if (c == '&') {
            bool decoded = false;
            for (const auto& entity : kEntities) {
                int32_t len = static_cast<int32_t>(entity.name.size());
                // The whole entity must lie inside the content, so the comparison cannot run into
                // the end tag.
                if (i + 1 + len <= end &&
                    m_Text.compare(static_cast<size_t>(i) + 1, entity.name.size(), entity.name) == 0) {
                    out += entity.c;
                    // Stops on the `;` and lets the loop step past it. Decoded text is not scanned
                    // again, so `&amp;lt;` gives `&lt;`.
                    i += len;
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        // Ordinary characters land here, as does the `&` of an unlisted entity, which therefore
        // stays as written.
        out += c;
    }
    return out;
}
