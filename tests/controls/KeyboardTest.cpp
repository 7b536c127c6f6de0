/*
 * Sends synthetic keys to a link label and a list box to check which ones they handle and which
 * they pass on, then checks what a message box does with a busy cursor. In the key tests the
 * control is a child of a KeyCatcher window: a key press the control leaves unaccepted reaches the
 * parent and is logged there, so an empty log shows that the control kept it. The cursor test
 * works on application-wide state, so it empties the recorded boxes first and unwinds its own
 * cursors at the end.
 */
#include "controls/TBGLabel.h"
#include "controls/TBGListBox.h"
#include "controls/TMessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Lists the keys (modifier keys aside) that travel up from its children unhandled.
class KeyCatcher : public QWidget
{
public:
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest sends a press of the modifier itself before a modified key. Without this filter
        // Ctrl+Return would log two entries, Key_Control and Key_Return.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            Keys.append(event->key());
    }
};

TEST(LinkLabel, IsATabStopThatEnterAndSpaceOpenAndReadersSeeAsALink)
{
    KeyCatcher window;
    auto *before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    auto *link = new TBGLabel(QStringLiteral("&Resend Key"), &window);
    link->setProperty("Link", true);
    auto *plain = new TBGLabel(QStringLiteral("Domain:"), &window);
    plain->move(0, 40);
    window.show();
    window.activateWindow();
    // focusWidget() is null while no window of the application is active, so waiting for exposure
    // alone would not do for the Tab check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy opened(link, &TBGLabel::clicked);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), link);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(link, Qt::Key(key));
    EXPECT_EQ(opened.count(), 3);
    EXPECT_TRUE(window.Keys.isEmpty());
    // Other keys are the window's, and a modified Enter is not an opening.
    QTest::keyClick(link, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_EQ(opened.count(), 3);
    // Ctrl+Return is logged as plain Key_Return, since the log keeps the key and not its
    // modifiers.
    EXPECT_EQ(window.Keys, QList<int>({Qt::Key_Return, Qt::Key_A}));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    // The ampersand marks a shortcut letter and must not be part of the name a reader speaks.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Resend Key"));
    EXPECT_TRUE(accessible->state().focusable);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    const QString press = QAccessibleActionInterface::pressAction();
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(press));
    accessible->actionInterface()->doAction(press);
    EXPECT_EQ(opened.count(), 4);
    link->setAccessibleName(QStringLiteral("Resend the key"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Resend the key"));

    link->setEnabled(false);
    // The interface still refers to the disabled label, yet its press must not emit clicked, so
    // the count stays at 4.
    accessible->actionInterface()->doAction(press);
    EXPECT_EQ(opened.count(), 4);

    // A label that is no link stays out of the tab order and is read as text.
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::StaticText);
    link->setEnabled(true);
    link->setProperty("Link", false);
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->role(), QAccessible::StaticText);
}

TEST(ListBox, ArrowsMoveAndEnterActivatesWithoutGoingFurther)
{
    KeyCatcher window;
    auto *list = new TBGListBox(&window);
    list->addItems({QStringLiteral("a.example"), QStringLiteral("b.example"),
                    QStringLiteral("c.example")});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->setFocus();
    QStringList activated;
    QObject::connect(list, &QListWidget::itemActivated,
                     [&](QListWidgetItem *item) { activated.append(item->text()); });

    list->setCurrentRow(0);
    // From row 0 the keys lead to rows 1, 2 and back to 1, so Enter must activate b.example.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activated, QStringList({QStringLiteral("b.example")}));
    EXPECT_TRUE(window.Keys.isEmpty());

    // With nothing to pick, Enter is the window's.
    list->clear();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(window.Keys, QList<int>({Qt::Key_Return}));
}

TEST(MessageBoxCursor, ABusyCursorIsLiftedWhileTheBoxIsUpAndComesBackAfter)
{
    TMessageBox::TakeShown();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack. Two different ones show that the box puts back both in their
    // order, and not just the top one.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    TMessageBox::Show(nullptr, QMessageBox::Information, QStringLiteral("T"), QStringLiteral("x"));
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].OverrideCursor);

    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QGuiApplication::restoreOverrideCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
