#pragma once

#include <QLabel>

// A label that paints only its text, so the form's picture shows around it.
class TBGLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TBGLabel(QWidget *parent = nullptr);
    explicit TBGLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
