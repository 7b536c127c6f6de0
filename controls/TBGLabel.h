#pragma once

#include <QLabel>

// A label that paints only its text, so the form's picture shows around it. A label made a link
// (the Link property, settable from a form) is a tab stop that Enter and Space open as a click
// does, shows a focus frame, and is a link with a press action to screen readers.
class TBGLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool Link READ IsLink WRITE SetLink)
public:
    explicit TBGLabel(QWidget *parent = nullptr);
    explicit TBGLabel(const QString &text, QWidget *parent = nullptr);

    bool IsLink() const { return FLink; }
    void SetLink(bool link);
    // Opens the link as a click would; nothing for a plain or disabled label.
    void Activate();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool FLink = false;
};
