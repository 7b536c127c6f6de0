// Renders the application icons of the hicolor theme from their SVG sources. The results are
// committed beside this program; run it again (target quillon_render_icons) after changing an SVG:
//   quillon_icon_renderer <assets/desktop folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Leaves a file whose pixels are already right untouched, so a rerun changes nothing.
bool Save(const QImage &image, const QString &path)
{
    const QImage old(path);
    if (!old.isNull() && old.convertToFormat(image.format()) == image)
        return true;
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir icons(QString::fromLocal8Bit(argc > 1 ? argv[1] : ".") + QStringLiteral("/icons"));
    const QStringList sources = icons.entryList({QStringLiteral("*.svg")}, QDir::Files);
    if (sources.isEmpty()) {
        std::fprintf(stderr, "no SVG in %s\n", qPrintable(icons.path()));
        return 1;
    }
    bool ok = true;
    for (const QString &source : sources) {
        QSvgRenderer svg(icons.filePath(source));
        if (!svg.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
            return 1;
        }
        const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".png");
        for (const int size : Sizes) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            svg.render(&p, QRectF(0, 0, size, size));
            p.end();
            ok &= Save(image, icons.filePath(QStringLiteral("%1x%1/").arg(size) + name));
        }
    }
    return ok ? 0 : 1;
}
