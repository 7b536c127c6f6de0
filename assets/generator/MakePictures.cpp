// Draws Tarnwick's tray pictures and About.bmp, Pellory's window picture, buttons and icons, and
// the button sounds. The results are committed beside this program; run it again (target
// quillon_make_pictures) after changing a picture:
//   quillon_picture_generator <assets folder>
#include "assets/generator/PelloryPictures.h"
#include "assets/generator/PictureKit.h"
#include "assets/generator/Sounds.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage NewTrayImage(qreal scale)
{
    QImage image = Canvas(16, 16, QImage::Format_ARGB32, scale);
    image.fill(Qt::transparent);
    return image;
}

void Disc(QPainter &p, const QColor &fill, const QColor &rim)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 1.0));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
}

QPen Stroke(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Signed in: a green disc with a white tick.
QImage SignedIn(qreal scale)
{
    QImage image = NewTrayImage(scale);
    QPainter p(&image);
    Disc(p, QColor(0x2e, 0xa0, 0x43), QColor(0x14, 0x5a, 0x22));
    p.setPen(Stroke(Qt::white, 2.2));
    p.drawPolyline(QPolygonF({{4.0, 8.5}, {7.0, 11.3}, {12.0, 4.8}}));
    return image;
}

// A call under way: a blue disc with two white arrows, up and down.
QImage CallUnderWay(qreal scale)
{
    QImage image = NewTrayImage(scale);
    QPainter p(&image);
    Disc(p, QColor(0x1f, 0x6f, 0xd1), QColor(0x0d, 0x3b, 0x78));
    p.setPen(Stroke(Qt::white, 1.6));
    p.drawLine(QPointF(5.5, 12), QPointF(5.5, 4));
    p.drawPolyline(QPolygonF({{3.3, 6.3}, {5.5, 4.0}, {7.7, 6.3}}));
    p.drawLine(QPointF(10.5, 4), QPointF(10.5, 12));
    p.drawPolyline(QPolygonF({{8.3, 9.7}, {10.5, 12.0}, {12.7, 9.7}}));
    return image;
}

// Error: a red disc with a white exclamation mark.
QImage Error(qreal scale)
{
    QImage image = NewTrayImage(scale);
    QPainter p(&image);
    Disc(p, QColor(0xd3, 0x2f, 0x2f), QColor(0x7a, 0x12, 0x12));
    p.setPen(Stroke(Qt::white, 2.2));
    p.drawLine(QPointF(8, 3.8), QPointF(8, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.7, 10.7, 2.6, 2.6));
    return image;
}

// Signed out: a grey ring with a dark bar, clearly dimmer than the other three.
QImage SignedOut(qreal scale)
{
    QImage image = NewTrayImage(scale);
    QPainter p(&image);
    Disc(p, QColor(0xd0, 0xd0, 0xd0), QColor(0x60, 0x60, 0x60));
    p.setPen(Stroke(QColor(0x50, 0x50, 0x50), 2.2));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    return image;
}

// The About picture: a title band with a quill and the product name; the labels go over the
// light area below it (version at y 80, maker 100, home page 120, state 180).
QImage About(qreal scale)
{
    const int width = 380, height = 230;
    QImage image = Canvas(width, height, QImage::Format_RGB32, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, height);
    body.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    body.setColorAt(1, QColor(0xdf, 0xe8, 0xf3));
    p.fillRect(QRect(0, 0, width, height), body);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, QColor(0x16, 0x3a, 0x6b));
    band.setColorAt(1, QColor(0x2f, 0x74, 0xc0));
    p.fillRect(QRect(0, 0, width, 66), band);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xff, 0xff, 230));
    p.drawPath(QuillPath());
    p.setPen(QPen(QColor(0x16, 0x3a, 0x6b), 1.5));
    p.drawLine(QPointF(18, 58), QPointF(50, 22));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(74, 8, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillon"));
    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setPixelSize(12);
    p.setFont(tagline);
    p.setPen(QColor(0xdc, 0xe8, 0xf7));
    p.drawText(QRect(76, 42, 300, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("your domain, pointed at your machine"));

    p.setPen(QPen(QColor(0xa8, 0xbb, 0xd3), 1));
    p.drawLine(16, 160, width - 16, 160);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString assets = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString pictures = assets + QStringLiteral("/pictures/");
    const QString pellory = assets + QStringLiteral("/pellory/");
    QDir().mkpath(pictures);
    QDir().mkpath(pellory);
    bool ok = true;
    for (const qreal scale : PictureScales) {
        const auto save = [&](const QImage &image, const QString &path, const char *format) {
            ok = SavePicture(image, ScaledName(path, scale), format) && ok;
        };
        save(SignedIn(scale), pictures + QStringLiteral("TraySignedIn.png"), "PNG");
        save(CallUnderWay(scale), pictures + QStringLiteral("TrayCall.png"), "PNG");
        save(Error(scale), pictures + QStringLiteral("TrayError.png"), "PNG");
        save(SignedOut(scale), pictures + QStringLiteral("TraySignedOut.png"), "PNG");
        save(About(scale), assets + QStringLiteral("/About.bmp"), "BMP");
        save(PelloryBackground(scale), assets + QStringLiteral("/background.bmp"), "BMP");
        ok = SavePelloryButtons(pellory, scale) && ok;
        ok = SavePelloryIcons(pellory, scale) && ok;
    }
    ok = SaveBytes(OverSound(), assets + QStringLiteral("/Over.wav")) && ok;
    ok = SaveBytes(ClickSound(), assets + QStringLiteral("/Click.wav")) && ok;
    return ok ? 0 : 1;
}
