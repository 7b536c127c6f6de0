#include "controls/DesktopIdentity.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The tray module carries Tarnwick's application icon for its windows, every size of the theme.
TEST(TarnwickAppIcon, EverySizeIsCompiledIntoTheTrayModule)
{
    const QIcon icon = CompiledAppIcon(TarnwickDesktopId);
    for (const int size : AppIconSizes) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        const QImage rendered(
            qEnvironmentVariable("QUILLON_SOURCE_DIR") +
            QStringLiteral("/assets/desktop/icons/%1x%1/%2.png").arg(size).arg(TarnwickDesktopId));
        // A pixmap keeps premultiplied pixels: the files are compared in that form.
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << size;
    }
    EXPECT_TRUE(CompiledAppIcon(QStringLiteral("com.brevant.Missing")).isNull());
}

} // namespace
