/*
 * Shows the parents and children from the user data in two grids, and deletes the selected entry
 * or opens a child's dialog. Refresh copies the texts into the grid cells and the states into two
 * token lists; the drawing callbacks work from those copies and do not read the entries again. Row
 * 0 holds the headings, so row n belongs to item n - 1 and token n - 1. Cells and tokens must
 * therefore be refilled together whenever entries are added or removed.
 */
#include "tool/TPageHierarchyPro.h"

#include "common/Common.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PageGrid.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "ui_TPageHierarchyPro.h"

#include <QPainter>

namespace {
// A state that cannot be read shows no icon, like any state outside the known ones.
constexpr qint32 UnknownToken = -1;

// Takes the read as a callable so that it runs inside Field, which can then put UnknownToken in
// place of a state that cannot be read.
template <class TRead> qint32 TokenOf(TRead read)
{
    return PageGrid::Field(read, UnknownToken);
}

template <class TRead> QString TextOf(TRead read)
{
    return PageGrid::Field(read, QString());
}
} // namespace

TPageHierarchyPro::TPageHierarchyPro(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageHierarchyPro>())
{
    ui->setupUi(this);
    // Matches the initial false of FPageEnabled. SetPageEnabled returns early on an equal value,
    // so it would not disable the groups itself if first called with false.
    ui->GroupParents->setEnabled(false);
    ui->GroupChildren->setEnabled(false);
    PageGrid::SetUp(*ui->GridParents, {213, 500});
    PageGrid::SetUp(*ui->GridChildren, {112, 128, 390});
    ui->GridParents->SetOnDrawCell([this](int col, int row, QPainter &painter, const QRect &rect,
                                          bool) { GridParentsDrawCell(col, row, painter, rect); });
    ui->GridChildren->SetOnDrawCell(
        [this](int col, int row, QPainter &painter, const QRect &rect, bool) {
            GridChildrenDrawCell(col, row, painter, rect);
        });

    const auto bind = [this](QAbstractButton *button, void (TPageHierarchyPro::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, Guarded(this, handler));
    };
    bind(ui->btnParentAdd, &TPageHierarchyPro::btnParentAddClick);
    bind(ui->btnParentDel, &TPageHierarchyPro::btnParentDelClick);
    bind(ui->btnChildAdd, &TPageHierarchyPro::btnChildAddClick);
    bind(ui->btnChildProp, &TPageHierarchyPro::btnChildPropClick);
    bind(ui->btnChildDel, &TPageHierarchyPro::btnChildDelClick);
}

TPageHierarchyPro::~TPageHierarchyPro() = default;

void TPageHierarchyPro::SetPageEnabled(bool value)
{
    if (value == FPageEnabled)
        return;
    FPageEnabled = value;
    ui->GroupParents->setEnabled(value);
    ui->GroupChildren->setEnabled(value);
}

void TPageHierarchyPro::Refresh()
{
    FillParents();
    FillChildren();
    TBaseFrame::Refresh();
}

// The texts are taken once per refresh: screen readers read them, and the drawing shows them.
void TPageHierarchyPro::FillParents()
{
    TBGDrawGrid &grid = *ui->GridParents;
    std::vector<TXMLParentType> items;
    if (State().HasUserInfo())
        items = State().UserInfoFragment().Parents().Items();
    PageGrid::ShowRows(grid, int(items.size()));
    // The tokens are appended in row order below, so leftovers from the previous refresh would
    // shift every state to the wrong row.
    FParentTokens.clear();
    grid.SetCells(0, 0, LoadResText(quint16(PelloryText::ColumnDomainName)));
    // Runs over the grid's rows, not the items, so that rows beyond the last item have their old
    // text cleared.
    for (int row = 1; row < grid.RowCount(); ++row) {
        QString domain;
        if (row <= int(items.size())) {
            const TXMLParentType &item = items[row - 1];
            FParentTokens.append(TokenOf([&] { return item.Token(); }));
            // The text stays empty for a state without an icon, so a screen reader does not
            // announce an entry whose cell is left undrawn.
            if (!StateIcon(FParentTokens.last()).isNull())
                domain = TextOf([&] { return item.Domain(); });
        }
        grid.SetCells(0, row, domain);
    }
}

void TPageHierarchyPro::FillChildren()
{
    TBGDrawGrid &grid = *ui->GridChildren;
    std::vector<TXMLChildType> items;
    if (State().HasUserInfo())
        items = State().UserInfoFragment().Children().Items();
    PageGrid::ShowRows(grid, int(items.size()));
    FChildTokens.clear();
    grid.SetCells(0, 0, LoadResText(quint16(PelloryText::ColumnNodeName)));
    grid.SetCells(1, 0, LoadResText(quint16(PelloryText::ColumnForeignDomain)));
    for (int row = 1; row < grid.RowCount(); ++row) {
        QString name;
        QString domain;
        if (row <= int(items.size())) {
            const TXMLChildType &item = items[row - 1];
            FChildTokens.append(TokenOf([&] { return item.Token(); }));
            if (!StateIcon(FChildTokens.last()).isNull())
                name = TextOf([&] { return item.Name(); });
            domain = TextOf([&] { return item.Domain(); });
        }
        grid.SetCells(0, row, name);
        grid.SetCells(1, row, domain);
    }
}

// States 2 and 3 share the expired picture. UnknownToken (-1) falls to the default branch, and the
// null pixmap returned there is what the callers test for.
QPixmap TPageHierarchyPro::StateIcon(qint32 token) const
{
    switch (token) {
    case 0:
        return ui->ImageActive->pixmap();
    case 1:
        return ui->ImagePending->pixmap();
    case 2:
    case 3:
        return ui->ImageExpired->pixmap();
    default:
        return {};
    }
}

void TPageHierarchyPro::DrawCell(const TBGDrawGrid &grid, const QList<qint32> &tokens, int col,
                                 int row, QPainter &painter, const QRect &rect) const
{
    // Without user info the headings are still drawn, but the rows below them stay blank.
    if (row > 0 && !State().HasUserInfo())
        return;
    // Only the first column carries an icon. With two tokens, rows 1 and 2 are entries using
    // tokens 0 and 1; row 3 is not, and the bound keeps it from reading past the list.
    const bool entry = col == 0 && row >= 1 && row <= tokens.size();
    const QPixmap icon = entry ? StateIcon(tokens[row - 1]) : QPixmap();
    // An entry whose state has no icon is not shown at all.
    if (entry && icon.isNull())
        return;
    PageGrid::DrawCell(painter, rect, entry ? &icon : nullptr, 2, grid.Cells(col, row));
}

void TPageHierarchyPro::GridParentsDrawCell(int col, int row, QPainter &painter, const QRect &rect)
{
    DrawCell(*ui->GridParents, FParentTokens, col, row, painter, rect);
}

void TPageHierarchyPro::GridChildrenDrawCell(int col, int row, QPainter &painter, const QRect &rect)
{
    DrawCell(*ui->GridChildren, FChildTokens, col, row, painter, rect);
}

// Row 0 is the heading, and the grid may have rows without an item. With 3 items, row 3 gives
// index 2, while rows 0 and 4 give -1.
int TPageHierarchyPro::SelectedItem(const TBGDrawGrid &grid, int items) const
{
    const int row = grid.Row();
    return State().HasUserInfo() && row >= 1 && row - 1 < items ? row - 1 : -1;
}

// The list is passed as a const reference, which lets callers hand over the temporary that
// Parents() or Children() returns; Delete still works on it, being a const member.
template <class TList>
void TPageHierarchyPro::DeleteSelected(const TBGDrawGrid &grid, const TList &list)
{
    const int index = SelectedItem(grid, list.Count());
    if (index < 0)
        return;
    list.Delete(index);
    State().SetUserModified(true);
    // Deleting moves the later entries up by one, so the texts and tokens have to be read anew
    // before the grid is drawn or another entry is chosen.
    Refresh();
}

void TPageHierarchyPro::btnParentAddClick()
{
    Navigator().Open(PageId::Parent);
}

void TPageHierarchyPro::btnChildAddClick()
{
    // An index of -1 names no existing child; btnChildPropClick passes 0 or above for the entry to
    // open.
    Navigator().Open(PageId::Child, -1);
}

void TPageHierarchyPro::btnChildPropClick()
{
    // SelectedItem makes this test too, but its count argument is evaluated before the call and
    // already needs the user info.
    if (!State().HasUserInfo())
        return;
    const int index =
        SelectedItem(*ui->GridChildren, State().UserInfoFragment().Children().Count());
    if (index >= 0)
        Navigator().Open(PageId::Child, index);
}

void TPageHierarchyPro::btnParentDelClick()
{
    if (State().HasUserInfo())
        DeleteSelected(*ui->GridParents, State().UserInfoFragment().Parents());
}

void TPageHierarchyPro::btnChildDelClick()
{
    if (State().HasUserInfo())
        DeleteSelected(*ui->GridChildren, State().UserInfoFragment().Children());
}
