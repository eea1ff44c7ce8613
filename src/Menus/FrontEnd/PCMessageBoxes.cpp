// The five message-box pages: texts from the local settings section of the
// box's key, the box laid out around its text, the buttons' answers and the
// countdowns of the timed and the info box.
#include "Menus/FrontEnd/PCMessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Widget.h"
#include "Menus/Engine/MNU_MaterialVorl.h"
#include "PCShell/PClocalsettings.h"

namespace {

// Used without a null test because the manager owns the handlers that call it, and the global is
// cleared only after the manager is deleted.
PCMenuManager& Manager() { return *g_pPCMenuManager; }

// A missing entry reads as one blank. An entry longer than 511 characters is cut to fit the
// message buffer.
std::string Entry(const char* key) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char* s = local ? local->GetString(Manager().m_MessageKey, key) : nullptr;
    std::string out = s ? s : " ";
    if (out.size() > PCMenu_C_MessageSize - 1) out.resize(PCMenu_C_MessageSize - 1);
    return out;
}

std::u16string WideEntry(const char* key) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char16_t* s = local ? local->GetWideString(Manager().m_MessageKey, key) : nullptr;
    // Missing entries read as a blank, like the narrow texts.
    return s && *s ? std::u16string(s) : std::u16string(u" ");
}

// Latin-1 bytes to wide characters, at most `limit` of them.
std::u16string Widen(const std::string& s, size_t limit) {
    std::u16string out;
    // The unsigned type matters: byte 0xE9 becomes U+00E9, whereas a signed char would be extended
    // to 0xFFE9.
    for (unsigned char c : s) {
        if (out.size() == limit) break;
        out += static_cast<char16_t>(c);
    }
    return out;
}

// Searches the page handed to the handler, unlike PCMenu_FindTopElement, which depends on what is
// on top of the stack.
MNU_CElement* Find(MNU_CPage* page, const char* name) {
    for (MNU_CElement* e : page->GetElements()) {
        if (std::strcmp(e->GetName(), name) == 0) return e;
    }
    return nullptr;
}

void SetText(MNU_CElement* e, const std::u16string& text) {
    if (auto* t = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr) t->SetString(text);
}

// Moves the element in all its keyframes that have data, so no keyframe keeps the old place.
// Without set_x, x is ignored and each keyframe keeps its own.
void MoveKeyframes(MNU_CElement* e, int32_t x, int32_t y, bool set_x) {
    for (auto& key : e->m_Keyframes) {
        MNU_CElementData* d = key->GetData();
        if (!d) continue;
        int16_t kx = 0, ky = 0;
        d->GetPosition(kx, ky);
        d->SetPosition(set_x ? static_cast<int16_t>(x) : kx, static_cast<int16_t>(y));
    }
}

// Measures text, buttons and countdown line in one pass, then stacks them downwards around y = 240
// and sizes the background to fit. The pass must see the final texts, so Fill sets them first.
void Layout(MNU_CPage* page) {
    // left starts at 640 and right at 0 so that the first measured rectangle replaces both.
    int32_t left = 640, right = 0, text_h = 0, button_h = 0, line_h = 0, button_top = -1;
    std::vector<MNU_CElement*> buttons;
    MNU_CElement* text = nullptr;
    MNU_CElement* line = nullptr;
    MNU_CImageVorl* background = nullptr;
    auto span = [&](const MNU_SRect& r) {
        left = std::min<int32_t>(left, r.left);
        right = std::max<int32_t>(right, r.right);
    };
    for (MNU_CElement* e : page->GetElements()) {
        const char* n = e->GetName();
        MNU_SRect r;
        if (e->GetWidget()) e->GetWidget()->GetRect(r);
        if (std::strcmp(n, "BlackRectangle") == 0) {
            background = dynamic_cast<MNU_CImageVorl*>(e->GetWidget());
        } else if (std::strcmp(n, "Text") == 0) {
            text = e;
            text_h = r.bottom - r.top;
            span(r);
        } else if (!std::strcmp(n, "OK") || !std::strcmp(n, "Yes") || !std::strcmp(n, "No") ||
                   !std::strcmp(n, "Cancel")) {
            // The buttons share one row, so only the first adds its height, plus a gap of 30.
            if (buttons.empty()) button_h = (r.bottom - r.top) + 30;
            buttons.push_back(e);
            button_top = r.top;
            span(r);
        } else if (std::strcmp(n, "Line4") == 0) {
            if (!line) line_h = (r.bottom - r.top) + 30;
            line = e;
            span(r);
        }
    }
    // The y of 0 is provisional: the text gets its real y further down. Only the x of 310 lasts.
    if (button_top > 0 && text) MoveKeyframes(text, 310, 0, true);
    float width = static_cast<float>(right - left);
    float height = static_cast<float>(button_h + line_h + text_h);
    float text_height = static_cast<float>(text_h);
    // A narrow box becomes 200 wide from x = 220, which centres it on 320.
    if (width < 200) {
        left = 220;
        width = 200;
    }
    if (height < 100) {
        // Half the missing height goes to the text's share, which pushes the rows below it down.
        // With text 40 high and a button 20 high, height is 40 + 50 = 90, so text_height becomes
        // 45 and height 100. Then top is 240 - 50 = 190 and the button lands at 190 + 45 + 30 =
        // 265.
        text_height += (100 - height) / 2;
        height = 100;
    }
    const float top = buttons.empty() ? 240 - (text_height - 29) / 2 : 240 - height / 2;
    if (text) MoveKeyframes(text, 0, static_cast<int32_t>(top), false);
    if (line) MoveKeyframes(line, 0, static_cast<int32_t>(top + text_height + 30), false);
    for (MNU_CElement* b : buttons) {
        MoveKeyframes(b, 0, static_cast<int32_t>(top + text_height + 30 + static_cast<float>(line_h)), false);
    }
    if (background) {
        // The margins are 17% of the width on each side and 25% of the height above and below,
        // hence the factors 1.34 and 1.5. A box 200 by 100 from x = 220 gets a background from 186
        // to 454 and from 165 to 315.
        background->SetRect(static_cast<float>(left) - 0.17f * width, (240 - height / 2) - 0.25f * height,
                            1.34f * width, 1.5f * height);
    }
}

// Serves all the box pages: buttons and texts a page lacks are skipped.
void Fill(MNU_CPage* page) {
    for (const char* name : {"Yes", "No", "OK", "Cancel"}) {
        MNU_CElement* e = Find(page, name);
        if (auto* b = e ? dynamic_cast<MNU_CButtonInstance*>(e->GetWidget()) : nullptr) b->SetLabel(WideEntry(name));
    }
    if (MNU_CElement* text = Find(page, "Text")) {
        char out[PCMenu_C_MessageSize];
        Manager().FormatMessage(Entry("Text").c_str(), out);
        std::string s = out;
        // A '|' marks a line break. It is replaced after the arguments are inserted, so one inside
        // an argument breaks the line too.
        std::replace(s.begin(), s.end(), '|', '\n');
        SetText(text, Widen(s, PCMenu_C_MessageSize - 1));
    }
    Layout(page);
    // The default button is numbered 1 OK, 2 Yes, 3 No, 4 Cancel, which is not the order of
    // PCMenu_MessageBoxResult, where Yes is 1 and OK is 3. Other values leave the page's own
    // default.
    static const char* const defaults[] = {nullptr, "OK", "Yes", "No", "Cancel"};
    const uint32_t d = Manager().m_MessageBoxDefault;
    if (d >= 1 && d <= 4) {
        MNU_CFocusable* chosen = dynamic_cast<MNU_CFocusable*>(Find(page, defaults[d]));
        if (chosen) {
            for (MNU_CElement* e : page->GetElements()) {
                if (auto* f = dynamic_cast<MNU_CFocusable*>(e)) f->SetDefault(f == chosen);
            }
        }
    }
}

class MessageBoxPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        Fill(page);
        return true;
    }
};

// Answers No by itself after 15 seconds. The handler lives as long as its package, so OnShow
// restarts the countdown at each visit.
class TimedMessageBoxPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        Fill(page);
        m_fRemaining = 15.0f;
        // The rounded-up count is at least 1 while the box is open, so 0 makes the first update
        // write the line.
        m_iLastSecond = 0;
        return true;
    }
    bool OnUpdate(MNU_CPage* page, float t) override {
        m_fRemaining -= t;
        if (m_fRemaining <= 0) {
            Manager().CloseMessageBox(PCMenu_MR_No);
            return true;
        }
        // Rounding up shows 15 at 14.98 and still 1 at 0.4, so the count never reads 0. The text
        // is rebuilt only when this number changes.
        const int32_t s = static_cast<int32_t>(std::ceil(m_fRemaining));
        if (s == m_iLastSecond) return true;
        m_iLastSecond = s;
        // "Line4S" is the entry for a count of exactly 1. The line is replaced without a new
        // layout, so the box keeps its size.
        const std::string line = PCMenu_FormatCount(Entry(s == 1 ? "Line4S" : "Line4"), s);
        SetText(Find(page, "Line4"), Widen(line, 255));
        return true;
    }

private:
    float m_fRemaining = 0.0f;
    int32_t m_iLastSecond = 0;
};

// Closes itself with the answer OK. m_fInfoBoxDuration is read in OnShow, so it must be set before
// the box is shown.
class InfoMessageBoxPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        Fill(page);
        m_fRemaining = Manager().m_fInfoBoxDuration;
        return true;
    }
    bool OnUpdate(MNU_CPage*, float t) override {
        // While the engine is paused, the countdown of this one message stands still. The key must
        // match this spelling exactly.
        if (Manager().m_MessageKey == "SaveSucceded" && ENG_gb_Paused) return true;
        m_fRemaining -= t;
        if (m_fRemaining <= 0) Manager().CloseMessageBox(PCMenu_MR_OK);
        return true;
    }

private:
    float m_fRemaining = 0.0f;
};

class MessageBoxElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        static const struct {
            const char* name;
            uint32_t result;
        } answers[] = {{"Yes", PCMenu_MR_Yes}, {"No", PCMenu_MR_No}, {"OK", PCMenu_MR_OK}, {"Cancel", PCMenu_MR_Cancel}};
        // Elements with other names return false and leave the box open.
        for (const auto& a : answers) {
            if (std::strcmp(e->GetName(), a.name) == 0) {
                Manager().CloseMessageBox(a.result);
                return true;
            }
        }
        return false;
    }
};

}  // namespace

// Replaces the first %d, %u or %02d with the value and turns %% into %. Further conversions are
// copied as text: "%d of %d" with 5 gives "5 of %d", and "%02d" with 7 gives "07".
std::string PCMenu_FormatCount(const std::string& format, int32_t value) {
    // The format comes from a data file: only the count conversions are
    // honoured, so no entry can make the box read or write other memory.
    std::string out;
    char number[16];
    bool used = false;
    for (size_t i = 0; i < format.size() && out.size() < 255; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // rfind with position 0 tests whether the rest starts with the pattern. For a '%' at the
        // very end the rest is empty, and the sign is copied.
        const std::string rest = format.substr(i + 1, 3);
        if (rest.rfind("%", 0) == 0) {
            out += '%';
            i += 1;
        } else if (used) {
            out += '%';
        } else if (rest.rfind("d", 0) == 0) {
            std::snprintf(number, sizeof number, "%d", value);
            out += number;
            i += 1;
            used = true;
        } else if (rest.rfind("u", 0) == 0) {
            std::snprintf(number, sizeof number, "%u", static_cast<uint32_t>(value));
            out += number;
            i += 1;
            used = true;
        } else if (rest.rfind("02d", 0) == 0) {
            std::snprintf(number, sizeof number, "%02d", value);
            out += number;
            i += 3;
            used = true;
        } else {
            out += '%';
        }
    }
    // The loop checks the length before each step, so a number added near the end can pass 255 and
    // is cut here.
    if (out.size() > 255) out.resize(255);
    return out;
}

// The page factories fill the page member and must be registered as PCMenu_HK_Page. The element
// factory at the end fills focus and goes with PCMenu_HK_Focus.
PCMenuManager::Handler PCMenu_MakeMessageBoxPageHandler() {
    PCMenuManager::Handler h;
    h.page = std::make_unique<MessageBoxPageHandler>();
    return h;
}
PCMenuManager::Handler PCMenu_MakeTimedMessageBoxPageHandler() {
    PCMenuManager::Handler h;
    h.page = std::make_unique<TimedMessageBoxPageHandler>();
    return h;
}
PCMenuManager::Handler PCMenu_MakeInfoMessageBoxPageHandler() {
    PCMenuManager::Handler h;
    h.page = std::make_unique<InfoMessageBoxPageHandler>();
    return h;
}
PCMenuManager::Handler PCMenu_MakeMessageBoxElementHandler() {
    PCMenuManager::Handler h;
    h.focus = std::make_unique<MessageBoxElementHandler>();
    return h;
}
