#include "controls/DesktopIdentity.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QString SourceFile(const QString &relative)
{
    return qEnvironmentVariable("QUILLON_SOURCE_DIR") + u'/' + relative;
}

QString ReadSource(const QString &relative)
{
    QFile file(SourceFile(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The window icon is the one the theme gets: every size compiled in, pixel for pixel.
TEST(PelloryDesktop, CompiledIconHasEveryRenderedSize)
{
    const QIcon icon = CompiledAppIcon(PelloryDesktopId);
    ASSERT_FALSE(icon.isNull());
    QList<QSize> expected;
    for (const int size : AppIconSizes)
        expected.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), expected);
    for (const int size : AppIconSizes) {
        const QImage rendered(SourceFile(
            QStringLiteral("assets/desktop/icons/%1x%1/%2.png").arg(size).arg(PelloryDesktopId)));
        ASSERT_FALSE(rendered.isNull()) << size;
        // A pixmap keeps premultiplied pixels: the files are compared in that form.
        EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << size;
    }
}

// The app id the window reports is the launcher's file name, which the metainfo launches and
// whose Icon is the same name.
TEST(PelloryDesktop, LauncherMetainfoAndIconShareTheAppId)
{
    const QString launcher =
        ReadSource(QStringLiteral("assets/desktop/%1.desktop.in").arg(PelloryDesktopId));
    ASSERT_FALSE(launcher.isEmpty());
    EXPECT_TRUE(launcher.contains(QStringLiteral("\nIcon=%1\n").arg(PelloryDesktopId)));
    const QString metainfo =
        ReadSource(QStringLiteral("assets/desktop/%1.metainfo.xml").arg(PelloryDesktopId));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<id>%1</id>").arg(PelloryDesktopId)));
    EXPECT_TRUE(
        metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>")
                              .arg(PelloryDesktopId)));
    EXPECT_TRUE(QFile::exists(
        SourceFile(QStringLiteral("assets/desktop/icons/%1.svg").arg(PelloryDesktopId))));
}

} // namespace
