#pragma once

#include <QObject>
#include <QPixmap>

// Holds the picture that a skinned form shows under its controls. Owned by a form, it gives the
// form the picture's size whenever the picture changes.
class TBGSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Bitmap READ Bitmap WRITE SetBitmap)
public:
    explicit TBGSource(QObject *owner = nullptr);

    const QPixmap &Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap &bitmap);
    // Throws QuillonError naming the file when it is missing or not a picture.
    void LoadFromFile(const QString &path);

private:
    QPixmap FBitmap;
};
