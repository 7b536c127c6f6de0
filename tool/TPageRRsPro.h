#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

class QPainter;

namespace Ui {
class TPageRRsPro;
}

// The domain's host, alias and mail exchanger records in one grid, hosts first, then aliases,
// then mail exchangers, each in the order of its list. Adding and editing happen on the record
// dialogs; deleting happens here, at once.
class TPageRRsPro : public TBaseFrame
{
    Q_OBJECT
public:
    TPageRRsPro(IPageNavigator &navigator, QWidget *parent);
    ~TPageRRsPro() override;

    bool IsPageEnabled() const override { return FPageEnabled; }
    void SetPageEnabled(bool value) override;
    void Refresh() override;

    Ui::TPageRRsPro &Form() const { return *ui; }

private:
    // Where a grid row's record lives: a list and an index in it.
    enum class TKind
    {
        None,
        A,
        CName,
        MX
    };
    struct TRecordRef
    {
        TKind Kind = TKind::None;
        int Index = -1;
    };
    TRecordRef RecordAt(int row) const;

    void FillCells();
    void GridRRsDrawCell(int col, int row, QPainter &painter, const QRect &rect);
    void sbNewHostClick();
    void sbNewCnameClick();
    void sbNewMXClick();
    void rbPropertyClick();
    void rbDeleteClick();
    void rbRefreshClick();

    std::unique_ptr<Ui::TPageRRsPro> ui;
    bool FPageEnabled = false;
    int FRecordRows = 0;
};
