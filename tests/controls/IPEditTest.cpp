#include "TBGIPEdit.h"
#include "TIPMaskEdit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

class IPEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TIPMaskEdit::SetBeep([this] { ++Beeps; });
        Editor = new TBGIPEdit(&Window);
        Editor->move(10, 10);
        Window.resize(200, 60);
    }
    void TearDown() override { TIPMaskEdit::SetBeep({}); }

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
        for (qsizetype i = 0; i < keys.size(); ++i) {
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
    Editor->Box(keyCase.StartBox)->selectAll();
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

INSTANTIATE_TEST_SUITE_P(Keys, IPEditKeys, ::testing::ValuesIn(KeyCases),
                         [](const auto &info) { return std::string(info.param.Name); });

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
    Editor->SetIPAddress(0x0100007F);
    EXPECT_EQ(Texts(), (std::array<QString, 4>{"127", "0", "0", "1"}));
    EXPECT_EQ(Editor->IPString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(IPEdit, WritingTheTextParsesItAsADottedAddress)
{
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
    const int boxX[] = {1, 38, 75, 112};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Editor->Box(i)->geometry(), QRect(contents + QPoint(boxX[i], 0), QSize(29, 17)))
            << "box " << i + 1;
    }
    Window.show();
    Editor->resize(20, 21);
    EXPECT_EQ(Editor->Box(0)->width(), 0);
}

} // namespace
