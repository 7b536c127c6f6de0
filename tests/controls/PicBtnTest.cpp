/*
 * Drives a picture button through mouse, keyboard, property and accessibility input, and checks
 * its signals, its checked state and the pixels it paints. Pictures are mostly flat colours, so
 * one sampled pixel tells which picture was drawn. Record writes the signals of several buttons
 * into one shared log, which makes their order across a group testable; the sound fixture sends
 * played paths to the same log. Much of the setup depends on order: a button needs a nonzero group
 * before it can be checked, and recording starts after the setup so that the log holds the tested
 * step alone.
 */
#include "common/Common.h"
#include "common/Media.h"
#include "controls/IBackgroundProvider.h"
#include "controls/TPicBtn.h"

#include <QAccessible>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// These must stay distinct from one another, or the state table could not tell a right picture
// from a wrong one.
const QColor IdleColour(0xd0, 0x20, 0x20);
const QColor UpColour(0x20, 0xb0, 0x20);
const QColor DownColour(0x20, 0x20, 0xd0);
const QColor CheckColour(0xe0, 0xc0, 0x10);
const QColor DsbldColour(0x80, 0x80, 0x80);
const QColor Magenta(0xff, 0x00, 0xff);

// The default size equals the button's own default of 75 by 25, so such a picture covers the whole
// button without AutoSize or Stretch.
QPixmap Solid(const QColor &colour, QSize size = QSize(75, 25))
{
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// Magenta corners around a white disc, as the cropped buttons are drawn.
QPixmap Disc(QSize size)
{
    // This format has no alpha, so the corners are real magenta pixels that the button itself has
    // to cut away or make see-through.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Magenta);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Pixel centres are scaled to -0.5..0.5 on both axes, so a wide size gives an ellipse.
            // At 75 by 25, pixel (37, 12) gives 0 and is white, while (0, 0) gives about 0.47,
            // above 0.2, and stays magenta.
            const double dx = (x + 0.5) / size.width() - 0.5, dy = (y + 0.5) / size.height() - 0.5;
            if (dx * dx + dy * dy < 0.2)
                image.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    return QPixmap::fromImage(image);
}

QColor PixelAt(QWidget &widget, QPoint point)
{
    // grab() paints the widget into a pixmap even when it was never shown, so tests that just need
    // a colour can leave the host hidden.
    return widget.grab().toImage().pixelColor(point);
}

void Enter(QWidget &widget)
{
    const QPointF local(5, 5);
    // The event is built by hand and delivered at once, so the hover state does not depend on
    // where the real mouse pointer is.
    QEnterEvent event(local, widget.mapTo(widget.window(), local), widget.mapToGlobal(local));
    QCoreApplication::sendEvent(&widget, &event);
}

void Leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

void Press(QWidget &widget)
{
    // Leaves the button held down, so a test can look at the pressed picture before calling
    // Release, which lets go at the same point and so completes a click.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(5, 5));
}

void Release(QWidget &widget)
{
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(5, 5));
}

void Check(TPicBtn &button)
{
    // The group comes first because a button in group 0 refuses to be checked.
    button.SetGroup(1);
    button.SetChecked(true);
}

class RecordingPlayer : public ISoundPlayer
{
public:
    explicit RecordingPlayer(QStringList *played) : FPlayed(played) {}
    void Play(const QString &absolutePath) override { FPlayed->append(absolutePath); }

private:
    // Not owned. The list has to outlive the installed player, which is why the sound fixture
    // takes the player out again in TearDown.
    QStringList *FPlayed;
};

// A parent that hands out a picture: green on the left of x 100, blue from there on.
class PictureHost : public QWidget, public IBackgroundProvider
{
public:
    PictureHost() : FPicture(300, 100)
    {
        FPicture.fill(Qt::green);
        // The temporary painter ends with this statement, so the picture is no longer being
        // painted on when a button reads it. Columns 100 to 299 turn blue.
        QPainter(&FPicture).fillRect(100, 0, 200, 100, Qt::blue);
        resize(300, 100);
    }
    const QPixmap *GetBackground() const override { return &FPicture; }

private:
    QPixmap FPicture;
};

// Buttons are locals of the test body with FHost as parent. They are destroyed before the fixture
// and detach themselves from FHost, so it never deletes them, and the lambdas that hold this
// cannot outlive the log.
class PicBtn : public ::testing::Test
{
protected:
    // Connects the button's events to the log under a short name.
    void Record(TPicBtn &button, const QString &name)
    {
        QObject::connect(&button, &TPicBtn::clicked,
                         [this, name] { FLog << name + QStringLiteral(":clicked"); });
        QObject::connect(&button, &TPicBtn::OnChecked,
                         [this, name] { FLog << name + QStringLiteral(":checked"); });
        QObject::connect(&button, &TPicBtn::OnUnchecked,
                         [this, name] { FLog << name + QStringLiteral(":unchecked"); });
    }

    QWidget FHost;
    QStringList FLog;
};

TEST_F(PicBtn, ClickSwitchesTheCheckInItsGroupOnly)
{
    TPicBtn first(&FHost), second(&FHost), third(&FHost), otherGroup(&FHost);
    // This group is set by property name and the other through the setter, so both routes are
    // exercised.
    for (TPicBtn *button : {&first, &second, &third})
        button->setProperty("Group", 1);
    otherGroup.SetGroup(2);
    first.SetChecked(true);
    otherGroup.SetChecked(true);
    Record(first, "1");
    Record(second, "2");
    Record(third, "3");
    Record(otherGroup, "other");

    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(5, 5));

    // The order is part of the contract: the click is reported first, then the old button lets go,
    // then the new one is checked. The third button was not checked before, so it reports nothing.
    EXPECT_EQ(FLog, QStringList({"2:clicked", "1:unchecked", "2:checked"}));
    EXPECT_FALSE(first.Checked());
    EXPECT_TRUE(second.Checked());
    EXPECT_FALSE(third.Checked());
    EXPECT_TRUE(otherGroup.Checked());
    // The accessible checked state follows.
    EXPECT_FALSE(first.isChecked());
    EXPECT_TRUE(second.isChecked());
}

TEST_F(PicBtn, ClickOnTheCheckedButtonOnlyClicks)
{
    TPicBtn first(&FHost), second(&FHost);
    first.SetGroup(1);
    second.SetGroup(1);
    second.SetChecked(true);
    Record(first, "1");
    Record(second, "2");

    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(5, 5));
    // A click from code has to behave like the mouse click above: one more clicked and no change
    // of check.
    second.click();

    EXPECT_EQ(FLog, QStringList({"2:clicked", "2:clicked"}));
    EXPECT_TRUE(second.Checked());
}

TEST_F(PicBtn, ReceiversOfClickedSeeTheButtonNotYetChecked)
{
    TPicBtn button(&FHost);
    button.SetGroup(1);
    // Starts as true so that the test also fails if the handler never runs.
    bool checkedDuringClick = true;
    QObject::connect(&button, &TPicBtn::clicked, [&] { checkedDuringClick = button.Checked(); });
    button.click();
    EXPECT_FALSE(checkedDuringClick);
    EXPECT_TRUE(button.Checked());
}

TEST_F(PicBtn, GroupZeroIsNeverChecked)
{
    TPicBtn button(&FHost);
    Record(button, "b");
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Both the setter and the property are refused silently, so the log keeps just the click.
    button.SetChecked(true);
    button.setProperty("Checked", true);
    EXPECT_FALSE(button.Checked());
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(FLog, QStringList({"b:clicked"}));
}

TEST_F(PicBtn, LeavingTheGroupUnchecks)
{
    TPicBtn button(&FHost);
    button.SetGroup(3);
    button.SetChecked(true);
    Record(button, "b");
    // Group 0 cannot hold a check, so leaving the group drops it and reports that once.
    button.SetGroup(0);
    EXPECT_EQ(FLog, QStringList({"b:unchecked"}));
    EXPECT_FALSE(button.Checked());
    EXPECT_FALSE(button.isCheckable());
}

enum PictureSet : unsigned
{
    // One bit per picture, so a case can remove one from the full set: HasAll & ~HasUp is 31 - 2 =
    // 29.
    HasIdle = 1,
    HasUp = 2,
    HasDown = 4,
    HasCheck = 8,
    HasDsbld = 16,
    HasAll = 31
};

// One row of the state table: the pictures the button is given, the steps run after they are set,
// and the colour that must then show.
struct StateCase
{
    const char *Name;
    unsigned Pictures;
    std::function<void(TPicBtn &)> Steps;
    QColor Expected;
};

TEST_F(PicBtn, PicturePerStateAndFallbacks)
{
    const auto none = [](TPicBtn &) {};
    const auto disable = [](TPicBtn &b) { b.setEnabled(false); };
    // Together the rows fix the precedence: disabled, then pressed, then checked, then mouse over,
    // then idle. A missing picture falls back to PicIdle, except that a checked button without
    // PicCheck tries PicDown first. PicUp is no fallback: a pressed button without PicDown shows
    // PicIdle even with the mouse over it.
    const StateCase cases[] = {
        {"idle", HasAll, none, IdleColour},
        {"mouse over", HasAll, Enter, UpColour},
        {"mouse over, no PicUp", HasAll & ~HasUp, Enter, IdleColour},
        {"mouse left", HasAll,
         [](TPicBtn &b) {
             Enter(b);
             Leave(b);
         },
         IdleColour},
        {"pressed", HasAll,
         [](TPicBtn &b) {
             Enter(b);
             Press(b);
         },
         DownColour},
        {"pressed, no PicDown", HasAll & ~HasDown,
         [](TPicBtn &b) {
             Enter(b);
             Press(b);
         },
         IdleColour},
        {"released inside", HasAll,
         [](TPicBtn &b) {
             Enter(b);
             Press(b);
             Release(b);
         },
         UpColour},
        {"checked", HasAll, Check, CheckColour},
        {"checked, mouse over", HasAll,
         [](TPicBtn &b) {
             Check(b);
             Enter(b);
         },
         CheckColour},
        {"checked, pressed", HasAll,
         [](TPicBtn &b) {
             Check(b);
             Enter(b);
             Press(b);
         },
         DownColour},
        {"checked, no PicCheck", HasAll & ~HasCheck, Check, DownColour},
        {"checked, no PicCheck nor PicDown", HasIdle | HasUp | HasDsbld, Check, IdleColour},
        {"clicked in a group", HasAll,
         [](TPicBtn &b) {
             b.SetGroup(1);
             Enter(b);
             Press(b);
             // The release completes the click, which checks the button, so PicCheck wins over
             // PicUp although the mouse is still inside.
             Release(b);
         },
         CheckColour},
        {"disabled", HasAll, disable, DsbldColour},
        {"disabled, no PicDsbld", HasAll & ~HasDsbld, disable, IdleColour},
        {"disabled, checked", HasAll,
         [](TPicBtn &b) {
             Check(b);
             b.setEnabled(false);
         },
         DsbldColour},
        {"enabled again", HasAll,
         [](TPicBtn &b) {
             b.setEnabled(false);
             b.setEnabled(true);
         },
         IdleColour},
        {"enabled again, checked", HasAll,
         [](TPicBtn &b) {
             Check(b);
             b.setEnabled(false);
             b.setEnabled(true);
         },
         CheckColour},
        {"focus lost while over", HasAll,
         [](TPicBtn &b) {
             Enter(b);
             // No Leave is sent: losing the focus has to end the mouse-over look by itself.
             QFocusEvent out(QEvent::FocusOut);
             QCoreApplication::sendEvent(&b, &out);
         },
         IdleColour},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh host and button, so no state or picture carries over from the row
        // before.
        QWidget host;
        TPicBtn button(&host);
        const std::pair<unsigned, const char *> pictures[] = {{HasIdle, "PicIdle"},
                                                              {HasUp, "PicUp"},
                                                              {HasDown, "PicDown"},
                                                              {HasCheck, "PicCheck"},
                                                              {HasDsbld, "PicDsbld"}};
        // Has to keep the order of the pictures above, since both are read with the same index.
        const QColor colours[] = {IdleColour, UpColour, DownColour, CheckColour, DsbldColour};
        for (int i = 0; i < 5; ++i) {
            if (c.Pictures & pictures[i].first)
                button.setProperty(pictures[i].second, Solid(colours[i]));
        }
        c.Steps(button);
        EXPECT_EQ(PixelAt(button, QPoint(40, 12)), c.Expected);
    }
}

TEST_F(PicBtn, WithoutIdlePictureShowsItsCaption)
{
    TPicBtn button(&FHost);
    button.setText(QStringLiteral("WWW"));
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, Qt::cyan);
    palette.setColor(QPalette::ButtonText, Qt::black);
    button.setPalette(palette);
    // PicUp is set and the mouse is over the button, yet without PicIdle the caption must still be
    // drawn instead of the picture.
    button.SetPicUp(Solid(UpColour));
    Enter(button);

    const QImage image = button.grab().toImage();
    // A point near the lower right corner, clear of the text, shows the plain button colour.
    EXPECT_EQ(image.pixelColor(70, 22), QColor(Qt::cyan));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Anything that is not exactly the background counts as ink, soft glyph edges
            // included. Ink has to keep out of the two leftmost columns and the two top rows.
            if (image.pixelColor(x, y) == QColor(Qt::cyan))
                continue;
            EXPECT_GE(x, 2);
            EXPECT_GE(y, 2);
            ++ink;
        }
    }
    // Without this the test would pass on a button that draws no caption at all, as the margin
    // checks would never run.
    EXPECT_GT(ink, 20);
}

TEST_F(PicBtn, AutoSizeTakesThePictureSize)
{
    TPicBtn button(&FHost);
    button.move(13, 76);
    // AutoSize is switched on before there is a picture, so the later picture has to bring about
    // the resize. The position must not move.
    button.setProperty("AutoSize", true);
    button.setProperty("PicIdle", Solid(IdleColour, QSize(137, 31)));
    FHost.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
    button.repaint();
    EXPECT_EQ(button.geometry(), QRect(13, 76, 137, 31));
}

TEST_F(PicBtn, StretchCoversTheButton)
{
    TPicBtn button(&FHost);
    button.SetPicIdle(Solid(IdleColour, QSize(20, 10)));
    // The picture covers 20 by 10 pixels, so this point lies outside it until Stretch is on.
    EXPECT_NE(PixelAt(button, QPoint(60, 20)), IdleColour);
    button.setProperty("Stretch", true);
    EXPECT_EQ(PixelAt(button, QPoint(60, 20)), IdleColour);
}

TEST_F(PicBtn, CropStylesShapeTheButtonAndNormalGivesTheRectangleBack)
{
    for (const char *style : {"psFastCrop", "psNiceCrop"}) {
        SCOPED_TRACE(style);
        QWidget host;
        TPicBtn button(&host);
        button.SetPicIdle(Disc(QSize(75, 25)));
        // The style is given by its name as text here and as an enum value further down; the
        // property has to accept both.
        button.setProperty("PicStyle", QString::fromLatin1(style));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        button.repaint();
        const QRegion mask = button.mask();
        EXPECT_FALSE(mask.isEmpty());
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_FALSE(mask.contains(QPoint(74, 24)));
        EXPECT_TRUE(mask.contains(QPoint(37, 12)));

        button.setProperty("PicStyle", QVariant::fromValue(TPicBtn::psNormal));
        // An empty mask means that the widget has no shape of its own and is a full rectangle
        // again.
        EXPECT_TRUE(button.mask().isEmpty());
        EXPECT_EQ(button.PicStyle(), TPicBtn::psNormal);
    }
}

TEST_F(PicBtn, TransparentShowsTheParentPictureUnderTheButton)
{
    PictureHost host;
    TPicBtn button(&host);
    // At x 100 the button's left edge is on the first blue column, so its corner shows blue. An
    // offset wrong by one pixel to the left would show green.
    button.move(100, 10);
    button.SetPicIdle(Disc(QSize(75, 25)));
    button.SetPicStyle(TPicBtn::psTransparent);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    ASSERT_NE(button.GetBackground(), nullptr);
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(37, 12), QColor(Qt::white));

    // Moved over the green half, it takes the picture from there.
    button.move(20, 10);
    EXPECT_EQ(button.grab().toImage().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(PicBtn, DisabledButtonIgnoresTheMouse)
{
    TPicBtn button(&FHost);
    button.SetGroup(1);
    button.SetPicIdle(Solid(IdleColour));
    button.SetPicDown(Solid(DownColour));
    button.SetPicDsbld(Solid(DsbldColour));
    Record(button, "b");
    button.setEnabled(false);

    Enter(button);
    Press(button);
    // Sampled while the mouse button is still down, when an enabled button would show PicDown.
    EXPECT_EQ(PixelAt(button, QPoint(40, 12)), DsbldColour);
    Release(button);
    EXPECT_TRUE(FLog.isEmpty());
    EXPECT_FALSE(button.Checked());
}

TEST_F(PicBtn, KeysClickAndTheButtonIsAccessible)
{
    TPicBtn button(&FHost);
    button.setText(QStringLiteral("DNS"));
    Record(button, "b");
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(FLog, QStringList({"b:clicked", "b:clicked"}));
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(button.size(), QSize(75, 25));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::PushButton);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("DNS"));
    button.setAccessibleName(QStringLiteral("DNS page"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("DNS page"));
}

// A screen reader's press and toggle are clicks: they check a grouped button and let its sibling
// go, and cannot un-check the checked one, which a click would not either.
TEST_F(PicBtn, AccessiblePressAndToggleActAsAClick)
{
    TPicBtn first(&FHost), second(&FHost), plain(&FHost);
    first.SetGroup(1);
    second.SetGroup(1);
    first.SetChecked(true);
    Record(first, "1");
    Record(second, "2");
    Record(plain, "p");
    // ASSERT macros need a function that returns nothing, and a failure leaves just this lambda,
    // not the test that called it.
    const auto act = [](TPicBtn &button, const QString &action) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action));
        accessible->actionInterface()->doAction(action);
    };
    const auto checked = [](TPicBtn &button) {
        return QAccessible::queryAccessibleInterface(&button)->state().checked;
    };

    act(second, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(FLog, QStringList({"2:clicked", "1:unchecked", "2:checked"}));
    EXPECT_TRUE(second.Checked());
    EXPECT_FALSE(first.Checked());
    EXPECT_TRUE(checked(second));
    EXPECT_FALSE(checked(first));

    FLog.clear();
    act(first, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(FLog, QStringList({"1:clicked", "2:unchecked", "1:checked"}));
    FLog.clear();
    // The first button is already checked, so this toggle is a click that changes nothing: no
    // unchecked signal, and its state stays.
    act(first, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(FLog, QStringList({"1:clicked"}));
    EXPECT_TRUE(first.Checked());
    EXPECT_TRUE(checked(first));

    // A button outside any group only presses, and a disabled one not even that.
    FLog.clear();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&plain);
    EXPECT_FALSE(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    EXPECT_FALSE(accessible->state().checkable);
    act(plain, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(FLog, QStringList({"p:clicked"}));
    EXPECT_FALSE(plain.Checked());
    plain.setEnabled(false);
    // The press action is still listed for a disabled button, as act requires, but carrying it out
    // must not click.
    act(plain, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(FLog, QStringList({"p:clicked"}));
}

// Points the program folder at a temporary directory and swaps in a player that logs paths, so no
// sound is heard. Both are process-wide and have to be put back for the tests that follow.
class PicBtnSounds : public PicBtn
{
protected:
    void SetUp() override
    {
        // The files stay empty: the recording player never opens them, they just have to exist.
        for (const char *name : {"Over.wav", "Click.wav"}) {
            QFile file(FDir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        FPreviousAppDir = qgetenv("QUILLON_APP_DIR");
        qputenv("QUILLON_APP_DIR", FDir.path().toLocal8Bit());
        // Installing hands back the player that was in place, and the fixture owns it until
        // TearDown returns it.
        FPreviousPlayer = InstallSoundPlayer(std::make_unique<RecordingPlayer>(&FLog));
    }

    void TearDown() override
    {
        InstallSoundPlayer(std::move(FPreviousPlayer));
        // qgetenv gives an empty value for a variable that is not set, so an empty one is removed
        // again instead of being set to nothing.
        if (FPreviousAppDir.isEmpty())
            qunsetenv("QUILLON_APP_DIR");
        else
            qputenv("QUILLON_APP_DIR", FPreviousAppDir);
    }

    QTemporaryDir FDir;
    QByteArray FPreviousAppDir;
    std::unique_ptr<ISoundPlayer> FPreviousPlayer;
};

TEST_F(PicBtnSounds, EnterAndClickPlayFromTheProgramFolder)
{
    TPicBtn button(&FHost);
    button.setProperty("SoundEnter", QStringLiteral("Over.wav"));
    button.setProperty("SoundClick", QStringLiteral("Click.wav"));
    Record(button, "b");

    Enter(button);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));

    // Sounds and signals share the log, which shows that the click sound starts before clicked is
    // emitted. The bare file names have become full paths in the program folder.
    EXPECT_EQ(FLog,
              QStringList({FDir.filePath("Over.wav"), FDir.filePath("Click.wav"), "b:clicked"}));
}

TEST_F(PicBtnSounds, MissingSoundFileIsSkipped)
{
    TPicBtn button(&FHost);
    button.SetSoundEnter(QStringLiteral("Missing.wav"));
    Enter(button);
    // The second half uses a file that does exist, so here the silence comes from the button being
    // disabled.
    button.setEnabled(false);
    button.SetSoundEnter(QStringLiteral("Over.wav"));
    Enter(button);
    EXPECT_TRUE(FLog.isEmpty());
}

} // namespace
