/*
 * Keeps a picture and fits the parent widget to it; LoadFromFile throws before the held picture is
 * replaced.
 */
#include "controls/TBGSource.h"

#include "common/QuillonError.h"
#include "controls/ScaledPicture.h"

#include <QFileInfo>
#include <QWidget>

TBGSource::TBGSource(QObject *owner) : QObject(owner) {}

void TBGSource::SetBitmap(const QPixmap &bitmap)
{
    FBitmap = bitmap;
    auto *form = qobject_cast<QWidget *>(parent());
    // A null picture is still stored, but the form keeps its size.
    if (!form || FBitmap.isNull())
        return;
    // An 800 by 600 picture of ratio 2 makes the form 400 by 300.
    form->resize(FBitmap.deviceIndependentSize().toSize());
    form->update();
}

void TBGSource::LoadFromFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw QuillonError(QStringLiteral("Cannot open file \"%1\". No such file.").arg(path));
    const QPixmap bitmap = LoadScaledPixmap(path);
    if (bitmap.isNull())
        throw QuillonError(QStringLiteral("\"%1\" is not a picture.").arg(path));
    SetBitmap(bitmap);
}
