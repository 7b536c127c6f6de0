#pragma once

#include "tool/TPageDomainLookup.h"

#include <memory>

namespace Ui {
class TPageChild;
}

// Adds a subdomain permission (a node name under the account's domain for a foreign domain), or
// changes the foreign domain of an existing one.
class TPageChild : public TPageDomainLookup
{
    Q_OBJECT
public:
    TPageChild(IPageNavigator &navigator, QWidget *parent);
    ~TPageChild() override;

    // -1 for a new child, else the child's position in its list. Set by every opening.
    void SetIndex(int index) { FIndex = index; }
    int Index() const { return FIndex; }

    void Refresh() override;

    Ui::TPageChild &Form() const { return *ui; }

protected:
    void WriteEntry(const TXMLUserInfoType &info, const QString &domain, qint32 sequence) override;

private:
    void edtNodeChange();

    std::unique_ptr<Ui::TPageChild> ui;
    int FIndex = -1;
};
