#pragma once

#include "tool/TBaseFrame.h"

#include <QStringList>
#include <memory>

namespace Ui {
class TPageDnsPro;
}

// The account's domain (a free name under one of the operator's parent domains, or a domain of
// the user's own) and its time to live; below them, what the domain points to while the machine
// is online and while it is offline, on two embedded pages switched by a tab strip. Every change
// goes into the user's data at once; OK or Apply sends it.
class TPageDnsPro : public TBaseFrame
{
    Q_OBJECT
public:
    enum TSubPage
    {
        spOnline = 0,
        spOffline = 1
    };

    TPageDnsPro(IPageNavigator &navigator, QWidget *parent);
    ~TPageDnsPro() override;

    bool IsPageEnabled() const override { return FPageEnabled; }
    void SetPageEnabled(bool value) override;
    void Refresh() override;

    // Time-to-live choices in minutes, as the lists show them.
    static const QStringList &TTLChoices();

    IPageWrapper *CurrentSubPage() const { return FCurrentSubPage; }
    Ui::TPageDnsPro &Form() const { return *ui; }

private:
    void FreeNameChanged();
    void InterNameChanged();
    void comboxTtlChange();
    void tabDnsSettingsChange(int index);
    void SwitchToSubPage(int index);
    void ConnectHandlers();
    void FillLists();
    void ShowDomain(const QString &domain);
    void ShowTTL(qint32 seconds);

    std::unique_ptr<Ui::TPageDnsPro> ui;
    bool FPageEnabled = true;
    IPageWrapper *FCurrentSubPage = nullptr;
};
