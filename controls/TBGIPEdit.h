#pragma once

#include "controls/TBGPanel.h"

#include <QtGlobal>

#include <array>

class TBGLabel;
class TIPMaskEdit;

// Entry of an IPv4 address in four number boxes that behave as one field. The value keeps the
// byte order of the profiles: the first dotted number is the least significant byte, so
// 192.168.1.2 is 0x0201A8C0.
//
// The boxes and dots are laid out from the corner of the contents (inside the 2-pixel border):
// at the default width of 145 the boxes are 29 pixels wide at x 1, 38, 75 and 112, the dots at
// 30, 67 and 104.
class TBGIPEdit : public TBGPanel
{
    Q_OBJECT
    Q_PROPERTY(quint32 IPAddress READ IPAddress WRITE SetIPAddress NOTIFY OnChanged)
    Q_PROPERTY(QString IPString READ IPString WRITE SetIPString)
public:
    explicit TBGIPEdit(QWidget *parent = nullptr);

    quint32 IPAddress() const { return FIPAddress; }
    // Rewrites the boxes when the value differs. Writing never raises OnChanged.
    void SetIPAddress(quint32 address);
    // The dotted form, as inet_ntoa writes it.
    QString IPString() const;
    // Parsed as inet_addr parses it: a text that is not a dotted address gives 255.255.255.255.
    void SetIPString(const QString &text);

    TIPMaskEdit *Box(int index) const { return FBoxes.at(index); }
    // The name screen readers give the editor: its own accessible name, else its label's text,
    // else "IP Address". The boxes' names start with it.
    QString AccessibleName() const;

    QSize sizeHint() const override { return {145, 21}; }

Q_SIGNALS:
    // The user changed the value.
    void OnChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Recompute();
    void TakeAddress(int box, quint32 address);
    void WriteBoxes();
    void FocusBox(int index, bool afterFull);
    void LayoutBoxes();
    void NameBoxes();

    std::array<TIPMaskEdit *, 4> FBoxes{};
    std::array<TBGLabel *, 3> FDots{};
    quint32 FIPAddress = 0;
    bool FWriting = false;
};
