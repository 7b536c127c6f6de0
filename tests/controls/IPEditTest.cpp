#include "controls/TBGIPEdit.h"
#include "controls/TIPMaskEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

class IPEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The beep callback is shared by all the boxes of the process and captures this fixture,
        // so TearDown has to clear it before the fixture is destroyed.
        TIPMaskEdit::SetBeep([this] { ++Beeps; });
        // Owned by Window, which deletes it as its child.
        Editor = new TBGIPEdit(&Window);
        Editor->move(10, 10);
        Window.resize(200, 60);
    }
    void TearDown() override { TIPMaskEdit::SetBeep({}); }

    // Keys are sent to the focus widget, and there is none until the window is active; tests that
    // type must call this first.
    void ShowActive()
    {
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    std::array<QString, 4> Texts() const
    {
        std::array<QString, 4> texts;
        for (int i = 0; i < 4; ++i)
            texts[i] = Editor->Box(i)->text();
        return texts;
    }

    // Gives -1 when no box has the focus, which matches no expected box number.
    int FocusedBox() const
    {
        for (int i = 0; i < 4; ++i) {
            if (Editor->Box(i)->hasFocus())
                return i;
        }
        return -1;
    }

    // Plain characters are typed as they stand; {L} {R} {U} {D} are the arrows, {H} Home,
    // {E} End, {B} Backspace, {T} Tab. Each key goes to the widget that has the focus then.
    void Type(const QString &keys)
    {
        static const QHash<QChar, Qt::Key> named = {
            {u'L', Qt::Key_Left},      {u'R', Qt::Key_Right}, {u'U', Qt::Key_Up},
            {u'D', Qt::Key_Down},      {u'H', Qt::Key_Home},  {u'E', Qt::Key_End},
            {u'B', Qt::Key_Backspace}, {u'T', Qt::Key_Tab}};
        // For a named key i stands on the opening brace: the letter is at i + 1, and adding 2
        // moves to the closing brace, which the loop then steps past.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Asked again for each key, because the one before may have moved the focus to another
            // box.
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            if (keys[i] == u'{') {
                QTest::keyClick(target, named.value(keys[i + 1]));
                i += 2;
            } else {
                QTest::keyClick(target, keys[i].toLatin1());
            }
        }
    }

    QWidget Window;
    TBGIPEdit *Editor = nullptr;
    int Beeps = 0;
};

// One typing case: the address and box to start from, the keys in the notation of Type, then the
// expected texts, focused box, address, beeps and OnChanged signals. Boxes count from 0.
struct KeyCase
{
    const char *Name;
    quint32 Start;
    int StartBox;
    const char *Keys;
    std::array<const char *, 4> Texts;
    int FocusBox;
    quint32 Value;
    int Beeps;
    int Changes;
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct; it has to stay in the same namespace as KeyCase.
void PrintTo(const KeyCase &keyCase, std::ostream *out)
{
    *out << keyCase.Name;
}

const KeyCase KeyCases[] = {
    {"CapAt255", 0, 0, "300", {"255", "0", "0", "0"}, 1, 255, 0, 3},
    {"LetterBeepsAndIsDropped", 0, 0, "1a2", {"12", "0", "0", "0"}, 0, 12, 1, 2},
    {"SpaceMovesOn", 0, 0, "1 2", {"1", "2", "0", "0"}, 1, 0x0201, 0, 2},
    {"DotMovesOn", 0, 0, "1.2", {"1", "2", "0", "0"}, 1, 0x0201, 0, 2},
    {"DottedInOneGo", 0, 0, "10.0.0.7", {"10", "0", "0", "7"}, 3, 0x0700000A, 0, 3},
    {"DotAfterFullBoxEndsNothing",
     0,
     0,
     "192.168.1.2",
     {"192", "168", "1", "2"},
     3,
     0x0201A8C0,
     0,
     8},
    {"FullLastBoxWrapsToFirst", 0, 3, "123", {"0", "0", "0", "123"}, 0, 123u << 24, 0, 3},
    {"LeftAtStartWrapsToLast", 0, 0, "{H}{L}", {"0", "0", "0", "0"}, 3, 0, 0, 0},
    {"RightAtEndWrapsToFirst", 0, 3, "{E}{R}", {"0", "0", "0", "0"}, 0, 0, 0, 0},
    {"UpAndDownAtTheEdges", 0, 1, "{H}{U}{D}{D}", {"0", "0", "0", "0"}, 2, 0, 0, 0},
    {"ArrowsInsideTheTextStay", 0x0C00, 1, "{H}{R}{U}{D}", {"0", "12", "0", "0"}, 1, 0x0C00, 0, 0},
    {"EmptiedBoxShowsZeroWhenLeft", 0x0500, 1, "{B}{T}", {"0", "0", "0", "0"}, 2, 0, 0, 1},
    {"SameValueRaisesNothing", 5, 0, "5", {"5", "0", "0", "0"}, 0, 5, 0, 0},
};

class IPEditKeys : public IPEdit, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(IPEditKeys, TypingGivesBoxesFocusAndValue)
{
    const KeyCase &keyCase = GetParam();
    Editor->SetIPAddress(keyCase.Start);
    ShowActive();
    // As after tabbing into the box: the focus there and its text selected.
    Editor->Box(keyCase.StartBox)->setFocus(Qt::TabFocusReason);
    // With the text selected, the first digit replaces the old number instead of being added to
    // it.
    Editor->Box(keyCase.StartBox)->selectAll();
    // Created after the start address is set and the focus placed, so it counts signals from
    // typing alone.
    QSignalSpy changed(Editor, &TBGIPEdit::OnChanged);

    Type(QString::fromLatin1(keyCase.Keys));

    const auto texts = Texts();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(texts[i].toStdString(), keyCase.Texts[i]) << "box " << i + 1;
    EXPECT_EQ(FocusedBox(), keyCase.FocusBox);
    EXPECT_EQ(Editor->IPAddress(), keyCase.Value);
    EXPECT_EQ(Beeps, keyCase.Beeps);
    EXPECT_EQ(changed.count(), keyCase.Changes);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, IPEditKeys, ::testing::ValuesIn(KeyCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The box may stay blank while it has the focus, yet the address already counts it as 0: 0x0500
// becomes 0 as soon as the 5 is deleted. The zero is shown once the box is left, as in
// EmptiedBoxShowsZeroWhenLeft.
TEST_F(IPEdit, EmptyBoxCountsAsZeroWhileEmpty)
{
    Editor->SetIPAddress(0x0500);
    ShowActive();
    Editor->Box(1)->setFocus(Qt::TabFocusReason);
    Editor->Box(1)->selectAll();
    Type(QStringLiteral("{B}"));
    EXPECT_EQ(Editor->Box(1)->text(), QString());
    EXPECT_EQ(Editor->IPAddress(), 0u);
}

TEST_F(IPEdit, WritingTheAddressFillsTheBoxesWithoutRaisingOnChanged)
{
    QSignalSpy changed(Editor, &TBGIPEdit::OnChanged);
    // Lowest byte first: 0x7F is 127 in the first box and 0x01 is 1 in the last.
    Editor->SetIPAddress(0x0100007F);
    EXPECT_EQ(Texts(), (std::array<QString, 4>{"127", "0", "0", "1"}));
    EXPECT_EQ(Editor->IPString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(IPEdit, WritingTheTextParsesItAsADottedAddress)
{
    // Text that is not an address, the empty string included, gives 0xFFFFFFFF and so shows
    // 255.255.255.255. Code that writes text cannot tell this from a real broadcast address.
    const struct
    {
        const char *Text;
        quint32 Value;
        const char *Shown;
    } cases[] = {
        {"192.168.1.2", 0x0201A8C0, "192.168.1.2"},
        {"0.0.0.0", 0, "0.0.0.0"},
        {"host.example.com", 0xFFFFFFFF, "255.255.255.255"},
        {"", 0xFFFFFFFF, "255.255.255.255"},
    };
    for (const auto &c : cases) {
        Editor->SetIPAddress(0x01020304);
        Editor->SetIPString(QString::fromLatin1(c.Text));
        EXPECT_EQ(Editor->IPAddress(), c.Value) << c.Text;
        EXPECT_EQ(Editor->IPString(), QString::fromLatin1(c.Shown)) << c.Text;
        const auto texts = Texts();
        EXPECT_EQ(QStringList(texts.begin(), texts.end()).join(u'.'), QString::fromLatin1(c.Shown))
            << c.Text;
    }
}

TEST_F(IPEdit, BoxesAndDotsShareTheWidth)
{
    EXPECT_EQ(Editor->size(), QSize(145, 21));
    const QPoint contents = Editor->contentsRect().topLeft();
    // Each box is 29 wide and starts 37 after the one before, which leaves 8 for the dot between
    // them.
    const int boxX[] = {1, 38, 75, 112};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Editor->Box(i)->geometry(), QRect(contents + QPoint(boxX[i], 0), QSize(29, 17)))
            << "box " << i + 1;
    }
    Window.show();
    Editor->resize(20, 21);
    // Too narrow for the dots alone: the box width must stop at 0 and not go negative.
    EXPECT_EQ(Editor->Box(0)->width(), 0);
}

// Text that arrives whole: the clipboard through Ctrl+V and through the edit menu, the selection
// through a middle click where the platform has one, and a drop from elsewhere.
enum class Route
{
    Keys,
    Menu,
    MiddleClick,
    Drop
};

const char *RouteName(Route route)
{
    switch (route) {
    case Route::Keys:
        return "Ctrl+V";
    case Route::Menu:
        return "menu Paste";
    case Route::MiddleClick:
        return "middle click";
    case Route::Drop:
        return "drop";
    }
    return "?";
}

// One whole-text case. Taken tells whether the text is accepted as an address; it is kept apart
// from Value because pasting the same address is accepted and yet changes nothing.
struct PasteCase
{
    const char *Name;
    const char *Text;
    std::array<const char *, 4> Texts;
    quint32 Value;
    bool Taken;
};

void PrintTo(const PasteCase &pasteCase, std::ostream *out)
{
    *out << pasteCase.Name;
}

constexpr quint32 Before = 0x04030201; // 1.2.3.4
// Blanks around an address are ignored, but one inside it rejects the text. Rejected text leaves
// all four boxes as they were, with no part filled in. "256" is also refused as a plain number for
// one box.
const PasteCase PasteCases[] = {
    {"Address", "192.168.1.2", {"192", "168", "1", "2"}, 0x0201A8C0, true},
    {"AddressWithBlanksAround", " \t10.0.0.7 \n", {"10", "0", "0", "7"}, 0x0700000A, true},
    {"SameAddress", "1.2.3.4", {"1", "2", "3", "4"}, Before, true},
    {"TooManyParts", "192.168.1.2.5", {"1", "2", "3", "4"}, Before, false},
    {"TooFewParts", "192.168.1", {"1", "2", "3", "4"}, Before, false},
    {"PartAbove255", "192.168.1.256", {"1", "2", "3", "4"}, Before, false},
    {"NumberAbove255", "256", {"1", "2", "3", "4"}, Before, false},
    {"Letters", "host.example.com", {"1", "2", "3", "4"}, Before, false},
    {"LetterInAnAddress", "192.168.1.2a", {"1", "2", "3", "4"}, Before, false},
    {"BlankInsideAnAddress", "192. 168.1.2", {"1", "2", "3", "4"}, Before, false},
    {"Empty", "", {"1", "2", "3", "4"}, Before, false},
};

class IPEditPaste : public IPEdit, public ::testing::WithParamInterface<PasteCase>
{
protected:
    // Offers the text to the second box, its text selected, by one route.
    void Offer(Route route, const QString &text)
    {
        // The second box is used so that a whole address has to fill the boxes from the first, not
        // from the one that received it.
        TIPMaskEdit *box = Editor->Box(1);
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QClipboard *clipboard = QGuiApplication::clipboard();
        switch (route) {
        case Route::Keys:
            clipboard->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Route::Menu: {
            clipboard->setText(text);
            // The caller owns the menu. The Paste action is found by its object name, which does
            // not depend on the language of the caption.
            const std::unique_ptr<QMenu> menu(box->CreateContextMenu());
            QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
            ASSERT_NE(paste, nullptr);
            // An empty clipboard leaves Paste disabled, so it cannot even beep.
            EXPECT_EQ(paste->isEnabled(), !text.isEmpty());
            paste->trigger();
            break;
        }
        case Route::MiddleClick:
            clipboard->setText(text, QClipboard::Selection);
            QTest::mouseClick(box, Qt::MiddleButton);
            break;
        case Route::Drop: {
            // The drag events keep a pointer to this data without owning it, so it has to outlive
            // both of them.
            QMimeData data;
            data.setText(text);
            const QPoint middle = box->rect().center();
            QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            // The box accepts the drag for any text, even a bad one; whether the text is usable is
            // decided at the drop.
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
            EXPECT_EQ(drop.isAccepted(), !text.isEmpty() && GetParam().Taken);
            break;
        }
        }
    }
};

TEST_P(IPEditPaste, WholeTextFillsTheBoxesOrBeeps)
{
    const PasteCase &pasteCase = GetParam();
    const QString text = QString::fromLatin1(pasteCase.Text);
    ShowActive();
    std::vector<Route> routes{Route::Keys, Route::Menu, Route::Drop};
    // The middle click pastes the selection clipboard, which some platforms do not have, so the
    // route is added at run time.
    if (QGuiApplication::clipboard()->supportsSelection())
        routes.push_back(Route::MiddleClick);
    for (const Route route : routes) {
        SCOPED_TRACE(RouteName(route));
        // Every route starts from the same address and a beep count of 0. The spy is created
        // afterwards, so this reset is not counted.
        Editor->SetIPAddress(Before);
        Beeps = 0;
        QSignalSpy changed(Editor, &TBGIPEdit::OnChanged);

        Offer(route, text);

        const auto texts = Texts();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texts[i].toStdString(), pasteCase.Texts[i]) << "box " << i + 1;
        EXPECT_EQ(Editor->IPAddress(), pasteCase.Value);
        // What is stored is what the boxes show.
        EXPECT_EQ(Editor->IPString(), QStringList(texts.begin(), texts.end()).join(u'.'));
        // Triggering a disabled action does nothing, so an empty clipboard gives no beep through
        // the menu, while Ctrl+V and a drop of empty text do beep.
        const bool silentlyDisabled = route == Route::Menu && text.isEmpty();
        EXPECT_EQ(Beeps, pasteCase.Taken || silentlyDisabled ? 0 : 1);
        // A pasted address raises one signal for the whole change, not one for each box, and none
        // if the address is the same as before.
        EXPECT_EQ(changed.count(), pasteCase.Value != Before ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paste, IPEditPaste, ::testing::ValuesIn(PasteCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(IPEdit, PastedAddressLeavesTheCaretAfterTheLastNumber)
{
    ShowActive();
    QGuiApplication::clipboard()->setText(QStringLiteral("192.168.1.2"));
    Editor->Box(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Editor->Box(0), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FocusedBox(), 3);
    // Shows where the caret is: Backspace removes the final 2 and the 9 takes its place. A caret
    // before the number would have left the 2 there.
    Type(QStringLiteral("{B}9"));
    EXPECT_EQ(Editor->IPString(), QStringLiteral("192.168.1.9"));
}

TEST_F(IPEdit, PastedNumberGoesInWhereTheCaretIsWhileTheBoxStaysAt255OrBelow)
{
    // The text is judged by what the box would hold afterwards: 2 and 55 make 255 and fit, while
    // 25 and 6 make 256 and are refused with a beep, the old text kept. Signs and exponents are
    // refused too, although a number parser might read "1e2" as 100.
    const struct
    {
        const char *Box;
        bool Selected;
        const char *Pasted;
        const char *Result;
        int Beeps;
    } cases[] = {
        {"5", true, "7", "7", 0},    {"5", false, " 25 ", "5", 1}, {"2", false, "55", "255", 0},
        {"25", false, "6", "25", 1}, {"1", false, "-1", "1", 1},   {"1", false, "1e2", "1", 1},
    };
    ShowActive();
    TIPMaskEdit *box = Editor->Box(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pasted);
        box->setText(QString::fromLatin1(c.Box));
        box->setFocus(Qt::TabFocusReason);
        if (c.Selected)
            box->selectAll();
        else
            box->end(false);
        Beeps = 0;
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.Pasted));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text().toStdString(), c.Result);
        // The third box is the third byte from the bottom, bits 16 to 23, and must agree with the
        // text shown after a refusal as well.
        EXPECT_EQ((Editor->IPAddress() >> 16) & 0xFF, box->text().toUInt());
        EXPECT_EQ(Beeps, c.Beeps);
    }
}

} // namespace
