/*
 * Shows three record lists of the profile as one grid and starts the work on them. Refresh counts
 * the records, sizes the grid and has FillCells store the texts, which the drawing then reads
 * back. RecordAt turns a grid row into a list and an index, and filling, editing and deleting all
 * rely on it. New and existing records open in the record dialogs, while a deletion changes the
 * profile here and refreshes the grid.
 */
#include "tool/TPageRRsPro.h"

#include "common/Common.h"
#include "common/profile/TXMLValueForms.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PageGrid.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "ui_TPageRRsPro.h"

#include <QPainter>
#include <QThread>

namespace {
// A record whose field is empty or unreadable shows an empty cell.
template <class TRead> QString Field(TRead read)
{
    return PageGrid::Field(read, QString());
}

QString Text(PelloryText::Id id)
{
    return LoadResText(quint16(id));
}
} // namespace

TPageRRsPro::TPageRRsPro(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageRRsPro>())
{
    ui->setupUi(this);
    ui->PanelRRs->SetSingleLineBorder(true);
    ui->PanelToolbar->SetSingleLineBorder(true);
    ui->Separator2->SetSingleLineBorder(true);
    // Matches the initial false of FPageEnabled. SetPageEnabled returns early when the value is
    // unchanged, so the two must start out equal.
    ui->PanelRRs->setEnabled(false);

    TBGDrawGrid &grid = *ui->GridRRs;
    PageGrid::SetUp(grid, {90, 101, 160, 415});
    grid.SetOnDrawCell([this](int col, int row, QPainter &painter, const QRect &rect, bool) {
        GridRRsDrawCell(col, row, painter, rect);
    });

    const auto bind = [this](QAbstractButton *button, void (TPageRRsPro::*handler)()) {
        // Guarded wraps the member function, so the six buttons share one way of being connected.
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
    // Without user info the count stays 0 and no row gets a record icon.
    FRecordRows = 0;
    if (state.HasUserInfo()) {
        const TXMLUserInfoType &info = state.UserInfoFragment();
        // The same three lists that RecordAt walks; a list added to one must be added to the
        // other.
        FRecordRows = info.As().Count() + info.CNames().Count() + info.MXs().Count();
    }
    PageGrid::ShowRows(*ui->GridRRs, FRecordRows);
    // Comes after ShowRows because it loops up to the grid's row count.
    FillCells();
    TBaseFrame::Refresh();
}

// Row 0 is the header, so records start at row 1. With 2 hosts, 1 alias and 3 mail exchangers, row
// 4 starts as index 3, loses 2 and then 1, and ends as mail exchanger 0. The header, rows past the
// last record and missing user info give TKind::None.
TPageRRsPro::TRecordRef TPageRRsPro::RecordAt(int row) const
{
    TToolState &state = State();
    if (!state.HasUserInfo() || row < 1)
        return {};
    const TXMLUserInfoType &info = state.UserInfoFragment();
    int index = row - 1;
    // This order decides which record a row stands for.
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
        // Fresh for each row, so a row without a record gets empty texts that replace what an
        // earlier fill left there.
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
            // Preference 10 and "mail.example.org" give "[10] mail.example.org". Passing both
            // values in one arg call keeps a "%1" inside a value from being replaced.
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
    // The header row is still drawn when no user info is loaded.
    if (row > 0 && !State().HasUserInfo())
        return;
    const QPixmap icon = ui->ImageRecord->pixmap();
    // The grid can have rows beyond the last record; those get no icon.
    const bool record = col == 0 && row >= 1 && row <= FRecordRows;
    PageGrid::DrawCell(painter, rect, record ? &icon : nullptr, 0, ui->GridRRs->Cells(col, row));
}

void TPageRRsPro::sbNewHostClick()
{
    // The dialog takes a negative index as a request for a new record.
    Navigator().Open(PageId::HostRecord, -1);
}

void TPageRRsPro::sbNewCnameClick()
{
    Navigator().Open(PageId::AliasRecord, -1);
}

void TPageRRsPro::sbNewMXClick()
{
    Navigator().Open(PageId::MXRecord, -1);
}

void TPageRRsPro::rbPropertyClick()
{
    // The index passed on counts within the record's own list, not in grid rows.
    const TRecordRef record = RecordAt(ui->GridRRs->Row());
    const int index = record.Index;
    switch (record.Kind) {
    case TKind::A:
        Navigator().Open(PageId::HostRecord, index);
        break;
    case TKind::CName:
        Navigator().Open(PageId::AliasRecord, index);
        break;
    case TKind::MX:
        Navigator().Open(PageId::MXRecord, index);
        break;
    case TKind::None:
        break;
    }
}

void TPageRRsPro::rbDeleteClick()
{
    // Resolved before anything is deleted, since a deletion shifts the later records of that list
    // and the rows below.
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
    // With the header or an empty row selected nothing was deleted, so the profile is not marked.
    if (record.Kind != TKind::None)
        State().SetUserModified(true);
    // Rows and stored texts are out of date after a deletion and have to be rebuilt.
    Refresh();
}

void TPageRRsPro::rbRefreshClick()
{
    TWaitCursor wait;
    Refresh();
    // Keeps the wait cursor up for at least 100 ms, as the refresh itself may be too quick to
    // notice. The page does not respond during that time.
    QThread::msleep(100);
}
