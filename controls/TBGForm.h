#pragma once

#include "controls/IBackgroundProvider.h"

#include <QWidget>

class QPixmap;

// A form drawn over the picture of its background source; its skinned children borrow the
// part of that picture that lies under them.
class TBGForm : public QWidget, public IBackgroundProvider
{
    Q_OBJECT
public:
    explicit TBGForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The picture of the last background source that the form owns, or null. Borrowed.
    const QPixmap *GetBackground() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
