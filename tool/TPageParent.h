#pragma once

#include "tool/TPageDomainLookup.h"

#include <memory>

namespace Ui {
class TPageParent;
}

// Adds a parent domain: a domain of the same service named as a parent of the account's domain.
class TPageParent : public TPageDomainLookup
{
    Q_OBJECT
public:
    TPageParent(IPageNavigator &navigator, QWidget *parent);
    ~TPageParent() override;

    void Refresh() override;

    Ui::TPageParent &Form() const { return *ui; }

protected:
    void WriteEntry(const TXMLUserInfoType &info, const QString &domain, qint32 sequence) override;

private:
    std::unique_ptr<Ui::TPageParent> ui;
};
