#pragma once

#include "tool/TBaseFrame.h"

#include <QList>
#include <memory>

class QPainter;
class QPixmap;
class TBGDrawGrid;

namespace Ui {
class TPageHierarchyPro;
}

// Where the account's domain sits among the service's domains: its parent domains, and the
// foreign domains allowed a node name under it, each with its state as an icon. Entries are
// added on the parent and child dialogs and deleted here.
class TPageHierarchyPro : public TBaseFrame
{
    Q_OBJECT
public:
    TPageHierarchyPro(IPageNavigator &navigator, QWidget *parent);
    ~TPageHierarchyPro() override;

    bool IsPageEnabled() const override { return FPageEnabled; }
    void SetPageEnabled(bool value) override;
    void Refresh() override;

    Ui::TPageHierarchyPro &Form() const { return *ui; }

private:
    // A null picture for a state that has no icon.
    QPixmap StateIcon(qint32 token) const;
    void FillParents();
    void FillChildren();
    void DrawCell(const TBGDrawGrid &grid, const QList<qint32> &tokens, int col, int row,
                  QPainter &painter, const QRect &rect) const;
    void GridParentsDrawCell(int col, int row, QPainter &painter, const QRect &rect);
    void GridChildrenDrawCell(int col, int row, QPainter &painter, const QRect &rect);
    // The item index of the grid's current row, or -1 when no entry is selected.
    int SelectedItem(const TBGDrawGrid &grid, int items) const;
    // Removes the entry of the grid's selected row from the list (parents or children).
    template <class TList> void DeleteSelected(const TBGDrawGrid &grid, const TList &list);
    void btnParentAddClick();
    void btnParentDelClick();
    void btnChildAddClick();
    void btnChildPropClick();
    void btnChildDelClick();

    std::unique_ptr<Ui::TPageHierarchyPro> ui;
    bool FPageEnabled = false;
    // The state of each entry, taken at each refresh with the texts the grids show.
    QList<qint32> FParentTokens;
    QList<qint32> FChildTokens;
};
