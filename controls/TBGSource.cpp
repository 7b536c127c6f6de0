#include "controls/TBGSource.h"

#include "common/QuillonError.h"

#include <QFileInfo>
#include <QWidget>

TBGSource::TBGSource(QObject *owner) : QObject(owner) {}

void TBGSource::SetBitmap(const QPixmap &bitmap)
{
    FBitmap = bitmap;
    auto *form = qobject_cast<QWidget *>(parent());
    if (!form || FBitmap.isNull())
        return;
    form->resize(FBitmap.size());
    form->update();
}

void TBGSource::LoadFromFile(const QString &path)
{
    QPixmap bitmap;
    if (!QFileInfo::exists(path))
        throw QuillonError(QStringLiteral("Cannot open file \"%1\". No such file.").arg(path));
    if (!bitmap.load(path))
        throw QuillonError(QStringLiteral("\"%1\" is not a picture.").arg(path));
    SetBitmap(bitmap);
}
