#pragma once

#include "TBaseFrame.h"

#include <memory>

class QAbstractButton;

namespace Ui {
class TPageOfflineSettings;
}

// Inside the Domain page: what the domain points to while the machine is not signed in.
class TPageOfflineSettings : public TBaseFrame2
{
    Q_OBJECT
public:
    // Values of OfflineType.
    enum TOfflineType
    {
        otOfflineIP = 21,
        otURL = 22,
        otDefault = 23,
        otDetail = 24
    };

    TPageOfflineSettings(TPageHost &host, QWidget *parent);
    ~TPageOfflineSettings() override;

    void Refresh() override;

    Ui::TPageOfflineSettings &Form() const { return *ui; }

private:
    void ConnectHandlers();
    void OfflineTypeChanged();
    void edtOfflineIPChanged();
    void edtURLChange();
    void btnWizardClick();
    QAbstractButton *ButtonOf(qint32 type) const;

    std::unique_ptr<Ui::TPageOfflineSettings> ui;
};
