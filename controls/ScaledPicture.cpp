/*
 * Loads pictures to suit the screen's pixel ratio while keeping their logical size the same.
 * ScaledPicturePath picks the file for LoadScaledPixmap, and the icon and label helpers read the
 * ratio of the pixmap it returns to learn whether the twin was really used.
 */
#include "controls/ScaledPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QWidget>

namespace {
constexpr qreal TwinRatio = 2.0;

QString TwinPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype name = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype end = dot > name ? dot : path.size();
    return path.left(end) + QStringLiteral("@2x") + path.mid(end);
}

QImage ReadPicture(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}
} // namespace

qreal PictureRatio()
{
    return qGuiApp && !QGuiApplication::screens().isEmpty() ? qGuiApp->devicePixelRatio() : 1.0;
}

QString ScaledPicturePath(const QString &path, qreal ratio)
{
    if (ratio <= 1.0)
        return path;
    const QString twin = TwinPath(path);
    return QFileInfo::exists(twin) ? twin : path;
}

QPixmap LoadScaledPixmap(const QString &path, qreal ratio)
{
    const QString chosen = ScaledPicturePath(path, ratio);
    QImage image = ReadPicture(chosen);
    // The twin exists but cannot be read, so the small picture stands in, with ratio 1 to keep its
    // logical size right.
    if (image.isNull() && chosen != path) {
        image = ReadPicture(path);
        image.setDevicePixelRatio(1.0);
    } else {
        // Set here rather than left to the reader, which can be told to ignore "@2x" names.
        image.setDevicePixelRatio(chosen == path ? 1.0 : TwinRatio);
    }
    return QPixmap::fromImage(image);
}

QIcon LoadScaledIcon(const QString &path)
{
    QIcon icon;
    icon.addPixmap(LoadScaledPixmap(path, 1.0));
    const QPixmap twin = LoadScaledPixmap(path, TwinRatio);
    // A ratio of 1 means the small picture came back, which the icon already has.
    if (twin.devicePixelRatio() == TwinRatio)
        icon.addPixmap(twin);
    return icon;
}

void UseScaledLabelPictures(QWidget *root, const QString &folder, qreal ratio)
{
    if (ratio <= 1.0 || !root)
        return;
    QList<QLabel *> labels;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Labels that already show a twin are left out, so a repeated call does not touch them.
        if (!label->pixmap().isNull() && label->pixmap().devicePixelRatio() == 1.0)
            labels.append(label);
    }
    if (labels.isEmpty())
        return;
    // The form file leaves no trace of the file a label's picture came from; the small pictures
    // are few and tiny, so the label's picture is found among them by its pixels.
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        if (name.contains(QLatin1Char('@')))
            continue;
        const QString path = dir.filePath(name);
        // Both images are brought to one format, since images of different formats compare as
        // unequal.
        const QImage small = ReadPicture(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPixmap twin;
        for (QLabel *label : labels) {
            // The cheap size test comes first and spares most labels the pixel conversion.
            if (label->pixmap().size() != small.size() ||
                label->pixmap().toImage().convertToFormat(small.format()) != small)
                continue;
            // Loaded at the first match and then shared by the other labels showing the same
            // picture.
            if (twin.isNull())
                twin = LoadScaledPixmap(path, ratio);
            if (twin.devicePixelRatio() > 1.0)
                label->setPixmap(twin);
        }
    }
}
