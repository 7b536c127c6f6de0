/*
 * Keeps one address and four number boxes in step. Typing runs from a box's Changed signal through
 * Recompute, which rebuilds the value and raises OnChanged; values set by code go the other way,
 * through WriteBoxes, with FWriting holding Recompute back. A pasted address takes the second path
 * but still raises OnChanged. Focus moves between the boxes as in a ring.
 */
#include "controls/TBGIPEdit.h"

#include "controls/TBGAccessible.h"
#include "controls/TBGLabel.h"
#include "controls/TIPMaskEdit.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
constexpr int DotWidth = 8;

} // namespace

TBGIPEdit::TBGIPEdit(QWidget *parent) : TBGPanel(parent)
{
    SetSingleLineBorder(true);
    setCursor(Qt::IBeamCursor);
    for (int i = 0; i < 4; ++i) {
        auto *box = new TIPMaskEdit(this);
        FBoxes[i] = box;
        connect(box, &TIPMaskEdit::Changed, this, &TBGIPEdit::Recompute);
        connect(box, &TIPMaskEdit::Filled, this, [this, i] { FocusBox(i + 1, true); });
        connect(box, &TIPMaskEdit::NextBox, this, [this, i] { FocusBox(i + 1, false); });
        // Three steps forward in a ring of four is one step back: from box 0, (0 + 3) % 4 is box
        // 3.
        connect(box, &TIPMaskEdit::PreviousBox, this, [this, i] { FocusBox(i + 3, false); });
        connect(box, &TIPMaskEdit::AddressOffered, this,
                [this, i](quint32 address) { TakeAddress(i, address); });
    }
    for (auto &dot : FDots) {
        dot = new TBGLabel(QStringLiteral("."), this);
        dot->setAlignment(Qt::AlignCenter);
    }
    setFocusProxy(FBoxes[0]);
    resize(sizeHint());
    // A hidden widget gets its resize event only when it is shown, so the boxes are placed here as
    // well.
    LayoutBoxes();
    NameBoxes();
}

void TBGIPEdit::SetIPAddress(quint32 address)
{
    if (address == FIPAddress)
        return;
    FIPAddress = address;
    WriteBoxes();
}

QString TBGIPEdit::IPString() const
{
    in_addr address{};
    // in_addr holds the first dotted number in its first byte, and little-endian storage puts the
    // lowest byte first. So 0x0201A8C0 is stored as C0 A8 01 02 and reads 192.168.1.2.
    address.s_addr = qToLittleEndian(FIPAddress);
    return QString::fromLatin1(inet_ntoa(address));
}

void TBGIPEdit::SetIPString(const QString &text)
{
    const in_addr_t address = inet_addr(text.toLatin1().constData());
    // The reverse of IPString. The boxes are rewritten even if the value is the same, which also
    // replaces a half-typed text.
    FIPAddress = qFromLittleEndian(quint32(address));
    WriteBoxes();
}

QString TBGIPEdit::AccessibleName() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    const QString label = TBGAccessible::LabelText(this);
    return label.isEmpty() ? QStringLiteral("IP Address") : label;
}

void TBGIPEdit::resizeEvent(QResizeEvent *event)
{
    TBGPanel::resizeEvent(event);
    LayoutBoxes();
}

void TBGIPEdit::showEvent(QShowEvent *event)
{
    TBGPanel::showEvent(event);
    // The name or label may have been set since construction, so the boxes are named again.
    NameBoxes();
}

void TBGIPEdit::Recompute()
{
    // A change reported halfway through WriteBoxes would mix new numbers with old ones.
    if (FWriting)
        return;
    quint32 address = 0;
    for (int i = 0; i < 4; ++i)
        address |= (FBoxes[i]->text().toUInt() & 0xFF) << (8 * i);
    // An empty box counts as 0, so clearing a box that held 0 changes no value and raises nothing.
    if (address == FIPAddress)
        return;
    FIPAddress = address;
    Q_EMIT OnChanged();
}

// A whole address pasted into one box: the caret ends behind it, as after typing it out.
void TBGIPEdit::TakeAddress(int box, quint32 address)
{
    // Compared before the value is overwritten; the signal waits until the boxes show the new
    // address.
    const bool changed = address != FIPAddress;
    FIPAddress = address;
    WriteBoxes();
    if (FBoxes[box]->hasFocus()) {
        FBoxes[3]->setFocus(Qt::OtherFocusReason);
        FBoxes[3]->end(false);
    }
    if (changed)
        Q_EMIT OnChanged();
}

// The boxes follow the value; they do not lead it back while being written.
void TBGIPEdit::WriteBoxes()
{
    FWriting = true;
    for (int i = 0; i < 4; ++i)
        FBoxes[i]->setText(QString::number((FIPAddress >> (8 * i)) & 0xFF));
    FWriting = false;
}

void TBGIPEdit::FocusBox(int index, bool afterFull)
{
    TIPMaskEdit *box = FBoxes[index % 4];
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    box->SetEnteredWhenFull(afterFull);
}

void TBGIPEdit::LayoutBoxes()
{
    const QRect area = contentsRect();
    // At width 145 this is (145 - 24 - 4) / 4 = 29, with the odd pixel left over on the right. A
    // very narrow editor gets boxes of width 0, not a negative one.
    const int boxWidth = qMax(0, (width() - 3 * DotWidth - 4) / 4);
    const int boxHeight = qMax(0, height() - 4);
    int x = area.left() + 1;
    for (int i = 0; i < 4; ++i) {
        FBoxes[i]->setGeometry(x, area.top(), boxWidth, boxHeight);
        x += boxWidth;
        if (i < 3) {
            FDots[i]->setGeometry(x, area.top(), DotWidth, boxHeight);
            x += DotWidth;
        }
    }
}

void TBGIPEdit::NameBoxes()
{
    static const char *const ordinals[] = {"first", "second", "third", "fourth"};
    const QString prefix = AccessibleName();
    for (int i = 0; i < 4; ++i) {
        // Both places are filled in one call, so a label that itself contains "%2" stays as it is.
        FBoxes[i]->setAccessibleName(
            QStringLiteral("%1, %2 number").arg(prefix, QLatin1String(ordinals[i])));
    }
}
