// The error manager, its message boxes, and the exceptions and string helpers
// of the base library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/strutil.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "MemoryTestSupport.h"

namespace {

// Answers every message box with one answer (a list of one repeats).
struct Answer {
    // The answer travels through the environment, so it is process-wide: it holds for every box
    // shown until the destructor. That destructor unsets the variable instead of restoring an
    // earlier value, so answers are scoped one after another, not nested.
    explicit Answer(const char* a) { setenv("QAR_MSGBOX", a, 1); }
    ~Answer() { unsetenv("QAR_MSGBOX"); }
};

class Recorder : public ErrorListener {
public:
    // Stores a copy, so a recorded text can still be compared after the caller has reused its
    // buffer.
    void Write(const char* text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

// Installs a recording listener on a category for the test's length.
struct Listen {
    explicit Listen(int category)
        : category(category), rec(new (GetStaticAllocatorCached()->Malloc(sizeof(Recorder))) Recorder) {
        // The count of one stands for the pointer kept in rec, so the recorder survives being
        // replaced as listener and its texts stay readable until the destructor releases it.
        rec->m_iRefCount = 1;  // ours
        ErrorManager* m = ErrorManager::GetInstance();
        previous = m->GetCategory(category).pListener;
        // Takes a reference before the replacement below, so the old listener stays alive to be
        // put back even if the manager drops its own reference to it.
        ++previous->m_iRefCount;
        m->SetCategoryListener(category, rec);
    }
    ~Listen() {
        ErrorManager* m = ErrorManager::GetInstance();
        // The old listener goes back first, so the category never points at a recorder whose last
        // reference is already gone.
        m->SetCategoryListener(category, previous);
        RefPtr_Release(previous);
        // RefPtr_Release sets the variable it is given to null; the copy also lets the release go
        // through the base type.
        ErrorListener* mine = rec;
        RefPtr_Release(mine);
    }
    int category;
    Recorder* rec;
    ErrorListener* previous;
};

TEST(BaseMessageBox, DefaultAnswers) {
    // The top hex digit of a type picks the default button and the low bits pick the set. Over
    // 0x60 (Yes and No), 1 gives Yes and 2 gives No; over 0x0D, 4 gives the third button, Ignore.
    // Without such a digit the first button answers, as 0x00000062 gives Yes.
    const struct {
        uint32_t type, answer;
    } cases[] = {
        {0x4000010D, MB_ANSWER_IGNORE}, {0x20000860, MB_ANSWER_NO}, {16, MB_ANSWER_OK},
        {0x10000060, MB_ANSWER_YES},    {0x00000062, MB_ANSWER_YES}, {0x30000062, MB_ANSWER_CANCEL},
        {0x2000000A, MB_ANSWER_CANCEL}, {0x10000012, MB_ANSWER_OK},
        // Programming errors: the third button of a two-button set, a stray
        // bit that matches no button set.
        {0x40000060, 0},                {0x00001010, 0},
    };
    for (auto c : cases) EXPECT_EQ(BaseMessageBoxDefault(c.type), c.answer) << std::hex << c.type;
}

TEST(BaseMessageBox, WithoutAnAnswerTheTypesDefaultButtonAnswers) {
    const struct {
        const char* given;  // no answer, or one the box does not offer
        uint32_t type, answer;
    } cases[] = {
        {"", 0x4000010D, MB_ANSWER_IGNORE}, {"", 0x20000860, MB_ANSWER_NO},
        {"", 0x10000060, MB_ANSWER_YES},    {"ok", 0x10000060, MB_ANSWER_YES},
        {"", 0x20000062, MB_ANSWER_NO},     {"", 0x10000012, MB_ANSWER_OK},
        {"", 0x1000000D, MB_ANSWER_ABORT},  {"", 16, MB_ANSWER_OK},
    };
    for (auto c : cases) {
        Answer a(c.given);
        EXPECT_EQ(BaseMessageBox(c.type, "Title", "Text"), c.answer) << std::hex << c.type;
        // The box and the pure function must agree: "ok" is not offered by 0x10000060, so both
        // come to Yes.
        EXPECT_EQ(BaseMessageBox(c.type, "Title", "Text"), BaseMessageBoxDefault(c.type)) << std::hex << c.type;
    }
}

TEST(BaseMessageBox, TranslatesThePressedButton) {
    // The types are the button sets from above in decimal: 98 is 0x62, 13 is 0x0D. They carry no
    // default digit, so "cancel" on 98 shows that the given answer was used, since the default
    // there would be Yes.
    const struct {
        const char* given;
        uint32_t type, answer;
    } cases[] = {
        {"retry", 13, MB_ANSWER_RETRY}, {"abort", 13, MB_ANSWER_ABORT}, {"yes", 98, MB_ANSWER_YES},
        {"cancel", 98, MB_ANSWER_CANCEL}, {"ok", 18, MB_ANSWER_OK},     {"retry", 10, MB_ANSWER_RETRY},
    };
    for (auto c : cases) {
        Answer a(c.given);
        EXPECT_EQ(BaseMessageBox(c.type | 0x800, "Title", "Text"), c.answer) << c.given;
    }
}

TEST(ErrorManager, SilencedWarningsStaySilentOnlyAtTheirCallSite) {
    ErrorManager* m = ErrorManager::GetInstance();
    uint32_t site_a = 0, site_b = 0;
    Answer a("ignore,no");  // Ignore, then "No" to the second box
    testing::internal::CaptureStderr();
    EXPECT_EQ(m->Warning(1, &site_a, "first", "file", 1), MB_ANSWER_NO);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Do you want to see again any new occurence of this warning ?"), std::string::npos);
    // The flag belongs to the caller. Ignore followed by No sets it to 1, and the call returns the
    // second box's answer, not the first.
    EXPECT_EQ(site_a, 1u);

    testing::internal::CaptureStderr();
    // Text and line number differ from the first call, yet no box appears: the silence hangs on
    // the flag alone, and a silenced warning returns Ignore.
    EXPECT_EQ(m->Warning(1, &site_a, "second", "file", 2), MB_ANSWER_IGNORE);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[MessageBox]"), std::string::npos);

    testing::internal::CaptureStderr();
    m->Warning(1, &site_b, "other site", "file", 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[MessageBox] Warning: other site"), std::string::npos);
}

TEST(ErrorManager, WarningAnswers) {
    ErrorManager* m = ErrorManager::GetInstance();
    uint32_t site = 0;
    {
        Answer a("retry");
        EXPECT_EQ(m->Warning(1, &site, "w", "f", 1), MB_ANSWER_RETRY);
    }
    {
        Answer a("yes");  // Ignore is the safe answer of the first box; Yes keeps the warning
        EXPECT_EQ(m->Warning(1, &site, "w", "f", 1), MB_ANSWER_YES);
        EXPECT_EQ(site, 0u);
    }
    // Has to stay in scope over the death test, because the child process gets its answer from
    // this environment.
    Answer a("abort");
    EXPECT_EXIT(m->Warning(1, &site, "w", "f", 1), ::testing::ExitedWithCode(255), "");
}

TEST(ErrorManager, WarningTextWithoutMessageStartsWithFilename) {
    Listen l(1);
    uint32_t site = 1;  // silenced: the text still goes to the listener
    EXPECT_EQ(ErrorManager::GetInstance()->Warning(1, &site, nullptr, "src\\x", 42), MB_ANSWER_IGNORE);
    ASSERT_EQ(l.rec->texts.size(), 1u);
    // A null message adds nothing in front of the file name, whereas a fatal error without one
    // prints "None".
    EXPECT_EQ(l.rec->texts[0], "\n\nFilename: src\\x\nLineNo: 42\n\nPress 'Retry' to debug\n");
}

TEST(ErrorManager, LongWarningIsCutTo2047Characters) {
    Listen l(1);
    uint32_t site = 1;
    // The message comes first in the text, so at 3000 characters it uses up all 2047 and the file
    // name and line number are cut off entirely.
    std::string message(3000, 'm');
    ErrorManager::GetInstance()->Warning(1, &site, message.c_str(), "f", 1);
    ASSERT_EQ(l.rec->texts.size(), 1u);
    EXPECT_EQ(l.rec->texts[0], std::string(2047, 'm'));
}

TEST(ErrorManager, FatalErrorInAnUnknownCategoryGoesToDefault) {
    // The listener sits on category 1 while the error is raised in 99; its receiving the text
    // shows that unknown categories fall back to 1.
    Listen l(1);
    Answer a("yes");
    EXPECT_EQ(ErrorManager::GetInstance()->FatalError(99, "boom", "src\\file", 7), MB_ANSWER_YES);
    ASSERT_EQ(l.rec->texts.size(), 1u);
    EXPECT_EQ(l.rec->texts[0],
              "\nFatal Error\n\nMessage: boom\n\nFilename: src\\file\nLineNo: 7\n\nDo you want to debug ?\n");
}

TEST(ErrorManager, FatalErrorAnsweredNoEndsTheProcess) {
    // No answer is set here, so the box's default button decides, and it ends the process with
    // 255. The expected text is looked for in the child's stderr.
    EXPECT_EXIT(ErrorManager::GetInstance()->FatalError(1, nullptr, "f", 1), ::testing::ExitedWithCode(255),
                "Message: None");
}

TEST(ErrorManager, FormatMessageIsBounded) {
    ErrorManager* m = ErrorManager::GetInstance();
    // Held until both results have been read, not just while they are formatted.
    plat::ScopedLock guard(m->GetLock());
    std::string big(5000, 'x');
    EXPECT_EQ(std::string(m->FormatMessage("%s", big.c_str())).size(), 2047u);
    EXPECT_STREQ(m->FormatMessage(nullptr), "");
}

TEST(Exceptions, MessagesAreBoundedAndCarried) {
    std::string big(5000, 'e');
    zun::Exception e(big.c_str());
    EXPECT_EQ(std::string(e.GetMessage()), std::string(4095, 'e'));

    zun::FileNotFoundException f("File not found", "/disks/x.bf", "/data/x.bf", nullptr, zun::FILE_ERROR_NOT_FOUND, 2);
    try {
        // Caught by reference to the base class, so the derived exception is not sliced. Its
        // message is the given text joined with the virtual path; the device path is kept apart in
        // its own field.
        throw f;
    } catch (const zun::FileException& caught) {
        EXPECT_STREQ(caught.GetMessage(), "File not found - Virtual Path: /disks/x.bf");
        EXPECT_STREQ(caught.m_szDevicePath, "/data/x.bf");
        EXPECT_EQ(caught.m_iErrorCode, zun::FILE_ERROR_NOT_FOUND);
    }
}

TEST(Exceptions, FileExceptionHoldsAReferenceOnItsDevice) {
    struct Device : zun::RefCountedObject {
        // Reports through a pointer to a local of the test, which can still be read once the
        // object is gone. The pointer must be set before any reference is released.
        ~Device() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    auto* d = new Device;
    d->gone = &gone;
    {
        // Each holder adds one reference: this pointer makes 1, the exception 2 and its copy 3.
        // Leaving the block drops all three, and the last release deletes the device.
        RefPtr<Device> mine(d);
        zun::FileExistsException e("exists", "/v", "/d", d, zun::FILE_ERROR_EXISTS, 0);
        EXPECT_EQ(d->m_iRefCount, 2);
        zun::FileException copy = e;
        EXPECT_EQ(d->m_iRefCount, 3);
    }
    EXPECT_TRUE(gone);
}

TEST(RefPtr, AssignOfTheSameObjectKeepsTheCount) {
    struct Obj : zun::RefCountedObject {};
    auto* o = new Obj;
    Obj* ref = nullptr;
    RefPtr_Assign(ref, o);
    EXPECT_EQ(o->m_iRefCount, 1);
    // Were the old reference released before the new one is taken, the count would go from 1 to 0
    // and the object would be deleted while being assigned to itself.
    RefPtr_Assign(ref, o);
    EXPECT_EQ(o->m_iRefCount, 1);
    RefPtr_Release(ref);
    EXPECT_EQ(ref, nullptr);
}

TEST(StringHelpers, StrCopyBounded) {
    // The field most limits the characters taken from the source, while room is the size of the
    // target including the terminator. So "abc" with room 2 gives "a" and returns 1, and "abcdef"
    // with most 2 gives "ab" despite room 10.
    const struct {
        const char* source;
        uint32_t most, room;
        const char* copied;
        uint32_t result;
    } cases[] = {
        {"abc", 10, 2, "a", 1}, {"abc", 10, 10, "abc", 3}, {"", 10, 1, "", 0},
        {"abcdef", 2, 10, "ab", 2}, {"abc", 10, 4, "abc", 3}, {"abcd", 10, 4, "abc", 3},
    };
    for (auto c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(StrCopyBounded(out, c.source, c.most, c.room), c.result) << c.source << c.room;
        EXPECT_STREQ(out, c.copied) << c.source << c.room;
        // The first byte past the room must still hold the filler. Every room in the table is
        // below 16, so the index stays inside the buffer.
        EXPECT_EQ(out[c.room], '#') << "wrote past the room";
    }
}

TEST(StringHelpers, StrCopyLower) {
    char out[16];
    EXPECT_EQ(StrCopyLower(out, "ABC-x", sizeof out), 5u);
    EXPECT_STREQ(out, "abc-x");
    // Only some bytes of the upper range are lowered, by adding 0x20: C0, DD and D1 change, while
    // D0, D7 and DE must come through as they are.
    const char odd[] = {'\xC0', '\xD0', '\xD7', '\xDE', '\xDD', '\xD1', 0};
    const char low[] = {'\xE0', '\xD0', '\xD7', '\xDE', '\xFD', '\xF1', 0};
    StrCopyLower(out, odd, sizeof out);
    EXPECT_STREQ(out, low);
    // In place, and without a terminator when the room runs out.
    char text[] = "HELLO";
    // Three characters fill the room, so no terminator is written and the rest of the word, with
    // its own terminator, stays: "HELLO" becomes "helLO".
    EXPECT_EQ(StrCopyLower(text, text, 3), 3u);
    EXPECT_STREQ(text, "helLO");
}

}  // namespace
