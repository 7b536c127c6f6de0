// Pellory's window at the desktop scale factors 1.5 and 2: each page shows without a seam
// between the window's picture and the page, and at 2 the window's own areas are the twice-size
// picture pixel for pixel. Each scale runs in a child process, which sets the scale factor before
// its application starts.
//
// With QUILLON_SCREENSHOT_DIR set, the child processes also save every page there:
// pellory-<page>.png at scale 1, pellory-<page>@2x.png at 2, pellory-<page>@1.5x.png at 1.5.
#include "controls/TBGForm.h"
#include "controls/TBGSource.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/common/EnvOverride.h"
#include "tests/support/ScaledChild.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/TBaseFrame.h"
#include "tool/TPageDnsPro.h"
#include "tool/TPageDomainSettings.h"
#include "ui_TPageDnsPro.h"
#include "ui_TPageOfflineSettings.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <functional>

namespace {

QImage Grab(QWidget &window)
{
    QCoreApplication::processEvents();
    QImage grabbed;
    if (QScreen *screen = window.screen())
        grabbed = screen->grabWindow(window.winId()).toImage();
    if (grabbed.isNull() || grabbed.size() != window.size() * window.devicePixelRatio())
        grabbed = window.grab().toImage();
    return grabbed.convertToFormat(QImage::Format_RGB32);
}

int ChannelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qAbs(qBlue(a) - qBlue(b)));
}

// The worst pixel difference in a band of device pixels.
int Worst(const QImage &shown, const QImage &expected, const QRect &band, QPoint &at)
{
    int worst = 0;
    const QRect inside = band & shown.rect() & expected.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int distance = ChannelDistance(shown.pixel(x, y), expected.pixel(x, y));
            if (distance > worst) {
                worst = distance;
                at = QPoint(x, y);
            }
        }
    }
    return worst;
}

struct TShot
{
    const char *Name;
    std::function<void()> Show;
};

} // namespace

class PelloryScaledWindow : public PelloryWindowFixture
{
};

TEST_F(PelloryScaledWindow, EveryPageWithoutSeams)
{
    const QByteArray scale = qgetenv("QUILLON_PELLORY_SCALE");
    if (scale.isEmpty())
        GTEST_SKIP() << "run by PelloryScales";
    const qreal ratio = scale.toDouble();
    // The font Pellory sets for its fixed layout, so the pages look as they do for a person.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);
    ActiveAccountInWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_EQ(Window->devicePixelRatio(), ratio);

    // The window's picture alone, drawn as the window draws it.
    TBGForm bare;
    auto *source = new TBGSource(&bare);
    source->SetBitmap(Window->findChild<TBGSource *>()->Bitmap());
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    const QImage frame = Grab(bare);
    // On a display without a window manager both open at the same place, and a grab of the
    // screen would show this one over the window.
    bare.hide();
    if (ratio == 2.0) {
        const QImage twin = QImage(qEnvironmentVariable("QUILLON_SOURCE_DIR") +
                                   QStringLiteral("/assets/background@2x.bmp"))
                                .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(frame, twin);
    }

    const QString shots = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const auto click = [this](const char *button) { return [=, this] { Click(Button(button)); }; };
    const auto open = [this](PageId page) { return [=, this] { Window->Pages().Open(page); }; };
    const TShot pages[] = {
        {"user-page", click("btnUser")},
        {"modify-page", open(PageId::UserModify)},
        {"policy-page",
         [&] {
             // The policy text lies beside the pictures in the sources; the other pages read
             // the application's own folder.
             const EnvOverride appDir(
                 "QUILLON_APP_DIR",
                 (qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/assets"))
                     .toLocal8Bit());
             open(PageId::UserPolicy)();
         }},
        {"dns-online", click("btnDns")},
        {"dns-offline",
         [this] {
             Window->Pages()
                 .Instance<TPageDnsPro>(PageId::Dns)
                 ->Form()
                 .tabDnsSettings->setCurrentIndex(TPageDnsPro::spOffline);
         }},
        {"dns-wizard",
         [this] {
             Click(Window->Pages()
                       .Instance<TPageDomainSettings>(PageId::OfflineSettings)
                       ->OfflineForm()
                       .btnWizard);
         }},
        {"records-page", click("btnRRs")},
        {"hierarchy-page", click("btnHierarchy")},
        {"child-dialog", open(PageId::Child)},
        {"options-page", click("btnOptions")},
    };
    for (const TShot &shot : pages) {
        shot.Show();
        QTest::qWait(300);
        // A page that failed to open leaves the one before on the screen, and its picture
        // under the wrong name.
        for (const TMessageBox::TShown &error : TMessageBox::TakeShown())
            ADD_FAILURE() << shot.Name << ": " << error.Text.toStdString();
        const QImage shown = Grab(*Window);
        ASSERT_EQ(shown.size(), frame.size());
        if (!shots.isEmpty())
            shown.save(QDir(shots).filePath(
                QStringLiteral("pellory-%1%2.png").arg(QLatin1String(shot.Name), suffix)));

        // Bands two device pixels wide on either side of the page's left and top edges (the
        // column's hairline and the header's shadow are just beside them): the page draws
        // nothing there, so the frame's pixels must go straight through.
        const int left = int(TBaseFrame::PageLeft * ratio);
        const int top = int(TBaseFrame::PageTop * ratio);
        const int bottom = int(385 * ratio);
        const QRect bands[] = {
            QRect(left - 2, top, 4, bottom - top - 4),
            QRect(int(156 * ratio), top - 2, int(440 * ratio), 4),
        };
        for (const QRect &band : bands) {
            QPoint at;
            EXPECT_LE(Worst(shown, frame, band, at), 2)
                << shot.Name << " at " << at.x() << "," << at.y();
        }
    }
}

TEST(PelloryScales, EveryPageAtOneAndAHalfAndTwo)
{
    QList<const char *> scales = {"1.5", "2"};
    if (!qEnvironmentVariableIsEmpty("QUILLON_SCREENSHOT_DIR"))
        scales.prepend("1");
    for (const char *scale : scales) {
        RunOneTestAtScale("PelloryScaledWindow.*", "QUILLON_PELLORY_SCALE", scale, 240000);
    }
}
