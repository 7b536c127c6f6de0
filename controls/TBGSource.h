#pragma once

#include <QObject>
#include <QPixmap>

// Holds the picture that a skinned form shows under its controls. Owned by a form, it gives the
// form the picture's size whenever the picture changes: its size in device-independent pixels,
// so a picture of device pixel ratio 2 fills the same window as the small one.
class TBGSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Bitmap READ Bitmap WRITE SetBitmap)
public:
    explicit TBGSource(QObject *owner = nullptr);

    const QPixmap &Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap &bitmap);
    // Reads the "@2x" twin beside the file instead when the screens' device pixel ratio is above 1.
    // Throws QuillonError naming the file when it is missing or not a picture.
    void LoadFromFile(const QString &path);

private:
    QPixmap FBitmap;
};
