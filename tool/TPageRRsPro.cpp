#include "TPageRRsPro.h"

#include "Common.h"
#include "HandlerGuard.h"
#include "PelloryText.h"
#include "QuillonError.h"
#include "TPageHost.h"
#include "TToolState.h"
#include "TXMLValueForms.h"
#include "ui_TPageRRsPro.h"

#include <QPainter>
#include <QThread>

namespace {
constexpr int ColumnWidths[] = {90, 101, 160, 415};

// A record whose field is empty or unreadable shows an empty cell.
template <class TRead> QString Field(TRead read)
{
    try {
        return read();
    } catch (const QuillonError &) {
        return {};
    }
}

QString Text(PelloryText::Id id)
{
    return LoadResText(quint16(id));
}
} // namespace

TPageRRsPro::TPageRRsPro(TPageHost &host, QWidget *parent)
    : TBaseFrame(host, parent), ui(std::make_unique<Ui::TPageRRsPro>())
{
    ui->setupUi(this);
    ui->PanelRRs->SetSingleLineBorder(true);
    ui->PanelToolbar->SetSingleLineBorder(true);
    ui->Separator2->SetSingleLineBorder(true);
    ui->PanelRRs->setEnabled(false);

    TBGDrawGrid &grid = *ui->GridRRs;
    grid.SetColCount(std::size(ColumnWidths));
    for (int col = 0; col < grid.ColCount(); ++col)
        grid.SetColWidth(col, ColumnWidths[col]);
    grid.SetDefaultRowHeight(16);
    grid.setShowGrid(false);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.SetRowCount(2);
    grid.SetOnDrawCell([this](int col, int row, QPainter &painter, const QRect &rect, bool) {
        GridRRsDrawCell(col, row, painter, rect);
    });

    const auto bind = [this](QAbstractButton *button, void (TPageRRsPro::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, Guarded(this, handler));
    };
    bind(ui->sbNewHost, &TPageRRsPro::sbNewHostClick);
    bind(ui->sbNewCname, &TPageRRsPro::sbNewCnameClick);
    bind(ui->sbNewMX, &TPageRRsPro::sbNewMXClick);
    bind(ui->rbProperty, &TPageRRsPro::rbPropertyClick);
    bind(ui->rbDelete, &TPageRRsPro::rbDeleteClick);
    bind(ui->rbRefresh, &TPageRRsPro::rbRefreshClick);
}

TPageRRsPro::~TPageRRsPro() = default;

void TPageRRsPro::SetPageEnabled(bool value)
{
    if (value == FPageEnabled)
        return;
    FPageEnabled = value;
    ui->PanelRRs->setEnabled(value);
}

void TPageRRsPro::Refresh()
{
    TToolState &state = State();
    int rows = 1;
    if (state.HasUserInfo()) {
        const TXMLUserInfoType &info = state.UserInfoFragment();
        rows += info.As().Count() + info.CNames().Count() + info.MXs().Count();
    }
    TBGDrawGrid &grid = *ui->GridRRs;
    const int selected = grid.Row();
    grid.SetRowCount(qMax(rows, 2));
    grid.SetRow(qMin(selected, grid.RowCount() - 1));
    FRecordRows = rows - 1;
    FillCells();
    grid.viewport()->update();
    TBaseFrame::Refresh();
}

TPageRRsPro::TRecordRef TPageRRsPro::RecordAt(int row) const
{
    TToolState &state = State();
    if (!state.HasUserInfo() || row < 1)
        return {};
    const TXMLUserInfoType &info = state.UserInfoFragment();
    int index = row - 1;
    const std::pair<TKind, int> lists[] = {
        {TKind::A, info.As().Count()},
        {TKind::CName, info.CNames().Count()},
        {TKind::MX, info.MXs().Count()},
    };
    for (const auto &[kind, count] : lists) {
        if (index < count)
            return {kind, index};
        index -= count;
    }
    return {};
}

// The texts are taken once per refresh: screen readers read them, and the drawing shows them.
void TPageRRsPro::FillCells()
{
    TBGDrawGrid &grid = *ui->GridRRs;
    grid.SetCells(0, 0, Text(PelloryText::ColumnName));
    grid.SetCells(1, 0, Text(PelloryText::ColumnType));
    grid.SetCells(2, 0, Text(PelloryText::ColumnData));
    const TXMLUserInfoType &info = State().UserInfoFragment();
    for (int row = 1; row < grid.RowCount(); ++row) {
        QString cells[3];
        const TRecordRef record = RecordAt(row);
        if (record.Kind == TKind::A) {
            const TXMLAType item = info.As()[record.Index];
            cells[0] = Field([&] { return item.Name(); });
            cells[1] = Text(PelloryText::RecordHost);
            cells[2] = Field([&] { return TXMLValueForms::IPv4ToDotted(item.IPv4()); });
        } else if (record.Kind == TKind::CName) {
            const TXMLCNameType item = info.CNames()[record.Index];
            cells[0] = Field([&] { return item.Name(); });
            cells[1] = Text(PelloryText::RecordAlias);
            cells[2] = Field([&] { return item.Host(); });
        } else if (record.Kind == TKind::MX) {
            const TXMLMXType item = info.MXs()[record.Index];
            cells[0] = Field([&] { return item.Name(); });
            cells[1] = Text(PelloryText::RecordMX);
            cells[2] = QStringLiteral("[%1] %2").arg(
                Field([&] { return QString::number(item.Preference()); }),
                Field([&] { return item.NameExchange(); }));
        }
        for (int col = 0; col < 3; ++col)
            grid.SetCells(col, row, cells[col]);
    }
}

void TPageRRsPro::GridRRsDrawCell(int col, int row, QPainter &painter, const QRect &rect)
{
    if (row > 0 && !State().HasUserInfo())
        return;
    int x = rect.left() + 2;
    if (col == 0 && row >= 1 && row <= FRecordRows) {
        const QPixmap &icon = ui->ImageRecord->pixmap();
        painter.drawPixmap(x, rect.top(), icon);
        x += icon.width();
    }
    const QRect textRect(x, rect.top() + 1, rect.right() - x + 1, rect.height() - 1);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ui->GridRRs->Cells(col, row));
}

void TPageRRsPro::sbNewHostClick()
{
    Host().SwitchTo([this] { return Host().OpenRRAPage(-1); });
}

void TPageRRsPro::sbNewCnameClick()
{
    Host().SwitchTo([this] { return Host().OpenCnamePage(-1); });
}

void TPageRRsPro::sbNewMXClick()
{
    Host().SwitchTo([this] { return Host().OpenMXPage(-1); });
}

void TPageRRsPro::rbPropertyClick()
{
    const TRecordRef record = RecordAt(ui->GridRRs->Row());
    const int index = record.Index;
    switch (record.Kind) {
    case TKind::A:
        Host().SwitchTo([this, index] { return Host().OpenRRAPage(index); });
        break;
    case TKind::CName:
        Host().SwitchTo([this, index] { return Host().OpenCnamePage(index); });
        break;
    case TKind::MX:
        Host().SwitchTo([this, index] { return Host().OpenMXPage(index); });
        break;
    case TKind::None:
        break;
    }
}

void TPageRRsPro::rbDeleteClick()
{
    const TRecordRef record = RecordAt(ui->GridRRs->Row());
    const TXMLUserInfoType &info = State().UserInfoFragment();
    switch (record.Kind) {
    case TKind::A:
        info.As().Delete(record.Index);
        break;
    case TKind::CName:
        info.CNames().Delete(record.Index);
        break;
    case TKind::MX:
        info.MXs().Delete(record.Index);
        break;
    case TKind::None:
        break;
    }
    if (record.Kind != TKind::None)
        State().SetUserModified(true);
    Refresh();
}

void TPageRRsPro::rbRefreshClick()
{
    TWaitCursor wait;
    Refresh();
    QThread::msleep(100);
}
