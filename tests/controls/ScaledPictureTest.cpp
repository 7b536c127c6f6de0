#include "controls/ScaledPicture.h"
#include "controls/TBGForm.h"
#include "controls/TBGLabel.h"
#include "controls/TBGPanel.h"
#include "controls/TBGSource.h"
#include "controls/TPicBtn.h"
#include "controls/WindowRegion.h"
#include "tests/controls/SkinPicture.h"
#include "tests/support/ScaledChild.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Assets()
{
    return qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/assets");
}

QString TwinOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

bool SavePng(const QImage &image, const QString &path)
{
    return image.save(path, "PNG");
}

// The largest difference of one colour channel between two pixels.
int ChannelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qAbs(qBlue(a) - qBlue(b)));
}

} // namespace

// Every picture the programs read (the window and About pictures beside them, the tray
// pictures, Pellory's buttons and icons) has a twin of exactly twice its size.
TEST(ScaledPictureAssets, EveryPictureHasATwinOfTwiceItsSize)
{
    const struct
    {
        const char *Folder;
        const char *Pattern;
    } sets[] = {{"", "*.bmp"}, {"/pictures", "*.png"}, {"/pellory", "*.png"}};
    int pictures = 0;
    for (const auto &set : sets) {
        const QDir dir(Assets() + QString::fromLatin1(set.Folder));
        for (const QString &name :
             dir.entryList({QString::fromLatin1(set.Pattern)}, QDir::Files, QDir::Name)) {
            if (name.contains(QLatin1Char('@')))
                continue;
            ++pictures;
            const QString path = dir.filePath(name);
            const QSize small = QImageReader(path).size();
            const QSize twin = QImageReader(TwinOf(path)).size();
            ASSERT_TRUE(small.isValid()) << qPrintable(path);
            EXPECT_EQ(twin, small * 2) << qPrintable(TwinOf(path));
        }
    }
    // The folders were there to look at.
    EXPECT_GT(pictures, 0);
}

// And no twin stands without its picture, which nothing would ever load.
TEST(ScaledPictureAssets, NoTwinWithoutItsPicture)
{
    QDirIterator files(Assets(), {QStringLiteral("*@2x.*")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString twin = files.next();
        EXPECT_TRUE(QFileInfo::exists(QString(twin).remove(QStringLiteral("@2x"))))
            << qPrintable(twin);
    }
}

TEST(ScaledPictureLoad, ChoosesTheTwinAboveRatioOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Pic.png"));
    QImage small(10, 6, QImage::Format_RGB32);
    small.fill(Qt::red);
    QImage twin(20, 12, QImage::Format_RGB32);
    twin.fill(Qt::blue);
    ASSERT_TRUE(SavePng(small, path));
    ASSERT_TRUE(SavePng(twin, TwinOf(path)));

    const struct
    {
        qreal Ratio;
        qreal PictureRatio;
        QColor Colour;
    } cases[] = {{1.0, 1.0, Qt::red},
                 {1.25, 2.0, Qt::blue},
                 {1.5, 2.0, Qt::blue},
                 {2.0, 2.0, Qt::blue},
                 {3.0, 2.0, Qt::blue}};
    for (const auto &c : cases) {
        const QPixmap picture = LoadScaledPixmap(path, c.Ratio);
        EXPECT_EQ(picture.devicePixelRatio(), c.PictureRatio) << c.Ratio;
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(10, 6)) << c.Ratio;
        EXPECT_EQ(picture.toImage().pixelColor(0, 0), c.Colour) << c.Ratio;
    }
    const QIcon icon = LoadScaledIcon(path);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{10, 6}, {20, 12}}));
}

TEST(ScaledPictureLoad, FallsBackToTheSmallPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lone = dir.filePath(QStringLiteral("Lone.png"));
    const QString broken = dir.filePath(QStringLiteral("Broken.png"));
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(SavePng(small, lone));
    ASSERT_TRUE(SavePng(small, broken));
    QFile junk(TwinOf(broken));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    for (const QString &path : {lone, broken}) {
        const QPixmap picture = LoadScaledPixmap(path, 2.0);
        EXPECT_EQ(picture.devicePixelRatio(), 1.0) << qPrintable(path);
        EXPECT_EQ(picture.size(), QSize(8, 8)) << qPrintable(path);
    }
    EXPECT_EQ(ScaledPicturePath(lone, 2.0), lone);
    EXPECT_TRUE(LoadScaledPixmap(dir.filePath(QStringLiteral("Missing.png")), 2.0).isNull());
}

// A form file sets a label's small picture; the page swaps it for the twin found by its pixels.
TEST(ScaledPictureLoad, LabelsTakeTheTwinOfTheirPicture)
{
    const QString folder = Assets() + QStringLiteral("/pellory");
    QWidget page;
    auto *known = new QLabel(&page);
    known->setPixmap(QPixmap(folder + QStringLiteral("/IconKey.png")));
    auto *other = new QLabel(&page);
    QPixmap unknown(16, 16);
    unknown.fill(Qt::cyan);
    other->setPixmap(unknown);

    UseScaledLabelPictures(&page, folder, 1.0);
    EXPECT_EQ(known->pixmap().devicePixelRatio(), 1.0);

    UseScaledLabelPictures(&page, folder, 2.0);
    EXPECT_EQ(known->pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(
        known->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
        QImage(folder + QStringLiteral("/IconKey@2x.png")).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(other->pixmap().devicePixelRatio(), 1.0);
}

TEST(WindowRegionScale, PictureRegionCoversTheWidgetPixelsItTouches)
{
    const struct
    {
        QRegion Picture;
        qreal Ratio;
        QRegion Widget;
    } cases[] = {
        {QRegion(3, 5, 7, 2), 1.0, QRegion(3, 5, 7, 2)},
        {QRegion(4, 6, 8, 2), 2.0, QRegion(2, 3, 4, 1)},
        // An odd edge keeps the widget pixel it reaches into.
        {QRegion(3, 5, 6, 2), 2.0, QRegion(1, 2, 4, 2)},
        {QRegion(0, 0, 1, 1), 2.0, QRegion(0, 0, 1, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RegionInWidgetPixels(c.Picture, c.Ratio), c.Widget) << c.Ratio;
}

namespace {

// A picture button's picture at ratio 2 with a one-pixel stripe on an odd column: only the twin
// can draw that stripe, a small picture blown up never does.
QPixmap StripedTwin(QSize logical)
{
    QImage image(logical * 2, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xa0));
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(17, y, qRgb(255, 255, 255));
    image.setDevicePixelRatio(2.0);
    return QPixmap::fromImage(image);
}

QImage RenderAtRatio(QWidget &widget, qreal ratio)
{
    QImage target(widget.size() * ratio, QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    widget.render(&target);
    return target;
}

} // namespace

TEST(ScaledPicturePaint, PictureButtonDrawsTheTwinPixelForPixelAtRatioTwo)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new TPicBtn(&window);
    button->SetPicStyle(TPicBtn::psNormal);
    button->SetAutoSize(true);
    button->SetPicIdle(StripedTwin(QSize(40, 20)));
    button->move(11, 7);
    EXPECT_EQ(button->size(), QSize(40, 20));
    EXPECT_EQ(button->sizeHint(), QSize(40, 20));

    const QImage shown = RenderAtRatio(*button, 2.0);
    ASSERT_EQ(shown.size(), QSize(80, 40));
    const QImage twin = button->PicIdle().toImage().convertToFormat(QImage::Format_RGB32);
    for (const int y : {0, 19, 39}) {
        for (const int x : {15, 16, 17, 18, 19})
            EXPECT_EQ(shown.pixel(x, y), twin.pixel(x, y)) << x << "," << y;
    }
}

// A cropped button with a twice-size picture: its shape is cut in widget pixels, and the crop
// colour never shows, not even in a widget pixel the soft edge shares with it.
TEST(ScaledPicturePaint, CroppedTwinShowsNoCropColour)
{
    const QString folder = Assets() + QStringLiteral("/pellory");
    TBGForm form;
    auto *source = new TBGSource(&form);
    source->SetBitmap(NoisePicture(QSize(200, 80)));
    auto *button = new TPicBtn(&form);
    button->SetAutoSize(true);
    button->SetPicIdle(LoadScaledPixmap(folder + QStringLiteral("/BtnOKIdle.png"), 2.0));
    button->SetPicStyle(TPicBtn::psFastCrop);
    button->move(9, 13);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(button->size(), QSize(92, 30));

    const QImage shown = RenderAtRatio(form, 2.0);
    const QRect device(18, 26, 184, 60);
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x)
            ASSERT_NE(shown.pixel(x, y), qRgb(0xff, 0x00, 0xff)) << x << "," << y;
    }
    // The corner lies outside the shape and shows the form's picture.
    EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(button->mask().contains(QPoint(46, 15)));
}

// Controls on a form whose picture has ratio 2 copy their part of it pixel for pixel.
TEST(ScaledPicturePaint, SkinnedCopiesKeepTheTwinsPixels)
{
    QImage noise = NoisePicture(QSize(240, 160)).toImage();
    noise.setDevicePixelRatio(2.0);
    const QPixmap picture = QPixmap::fromImage(noise);
    TBGForm form;
    auto *source = new TBGSource(&form);
    source->SetBitmap(picture);
    EXPECT_EQ(form.size(), QSize(120, 80));
    auto *panel = new TBGPanel(&form);
    panel->setGeometry(13, 7, 61, 43);
    panel->SetSingleLineBorder(true);
    auto *label = new TBGLabel(panel);
    label->setGeometry(9, 5, 21, 17);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const QImage shown = RenderAtRatio(form, 2.0);
    const QRect inLabel(InWindow(label, label->rect()));
    const QRect device(inLabel.topLeft() * 2, inLabel.size() * 2);
    EXPECT_TRUE(ShowsPicture(shown.convertToFormat(QImage::Format_RGB32), picture, device));
}

namespace {

// The window the seam test grabs: the real window picture with transparent controls at odd
// places across its sharpest edges (the header's lower edge, the column's hairline, the line
// above the bottom band), nested as the pages nest them.
struct TSeamWindow
{
    TBGForm Form;
    QList<QWidget *> Controls;

    explicit TSeamWindow(bool withControls)
    {
        auto *source = new TBGSource(&Form);
        source->LoadFromFile(Assets() + QStringLiteral("/background.bmp"));
        if (!withControls)
            return;
        auto *corner = new TBGLabel(&Form);
        corner->setGeometry(149, 59, 13, 11);
        auto *page = new TBGPanel(&Form);
        page->setGeometry(153, 61, 301, 211);
        auto *plain = new QWidget(page);
        plain->setGeometry(1, 1, 41, 31);
        auto *inner = new TBGLabel(plain);
        inner->setGeometry(1, 1, 7, 27);
        auto *band = new TBGPanel(&Form);
        band->setGeometry(101, 377, 203, 17);
        auto *onBand = new TBGLabel(band);
        onBand->setGeometry(5, 5, 31, 9);
        Controls = {corner, page, inner, band, onBand};
    }
};

QImage GrabShown(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QCoreApplication::processEvents();
    QImage grabbed;
    if (QScreen *screen = window.screen())
        grabbed = screen->grabWindow(window.winId()).toImage();
    if (grabbed.isNull() || grabbed.size() != window.size() * window.devicePixelRatio())
        grabbed = window.grab().toImage();
    return grabbed.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Runs only in the child processes of HiDpiSeams below, which set the scale factor before the
// application starts.
TEST(HiDpiSeamWindow, ControlsShowTheFramesPixels)
{
    const QByteArray scale = qgetenv("QUILLON_SEAM_SCALE");
    if (scale.isEmpty())
        GTEST_SKIP() << "run by HiDpiSeams";
    const qreal ratio = scale.toDouble();
    TSeamWindow bare(false);
    TSeamWindow skinned(true);
    ASSERT_EQ(bare.Form.devicePixelRatio(), ratio);
    const QImage expected = GrabShown(bare.Form);
    const QImage shown = GrabShown(skinned.Form);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(shown.size(), expected.size());

    // Pixels along each control's border and inside it, in device pixels, two either side.
    int worst = 0;
    QPoint worstAt;
    for (QWidget *control : skinned.Controls) {
        const QRect logical = InWindow(control, control->rect());
        const QRect device =
            QRect(QPoint(int(logical.left() * ratio) - 2, int(logical.top() * ratio) - 2),
                  QPoint(int((logical.right() + 1) * ratio) + 2,
                         int((logical.bottom() + 1) * ratio) + 2)) &
            shown.rect();
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x) {
                const int distance = ChannelDistance(shown.pixel(x, y), expected.pixel(x, y));
                if (distance > worst) {
                    worst = distance;
                    worstAt = QPoint(x, y);
                }
            }
        }
    }
    // One step of rounding between paths is allowed; a seam differs by far more on these edges.
    EXPECT_LE(worst, 2) << "at " << worstAt.x() << "," << worstAt.y();

    if (ratio == 2.0) {
        // Pixel for pixel the twin: the window is drawn from the twice-size picture.
        const QImage twin = QImage(Assets() + QStringLiteral("/background@2x.bmp"))
                                .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), twin.size());
        EXPECT_EQ(expected, twin);
    }
}

TEST(HiDpiSeams, NoSeamsAtScaleOneAndAHalfAndTwo)
{
    for (const char *scale : {"1.5", "2"}) {
        RunOneTestAtScale("HiDpiSeamWindow.*", "QUILLON_SEAM_SCALE", scale, 60000);
    }
}
