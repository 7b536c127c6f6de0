#pragma once

#include "TBaseFrame.h"

#include <QStringList>
#include <memory>

class QAbstractButton;

namespace Ui {
class TPageOnlineSettings;
}

// Inside the Domain page: what the domain points to while the machine is signed in.
class TPageOnlineSettings : public TBaseFrame2
{
    Q_OBJECT
public:
    // Values of OnlineType.
    enum TOnlineType
    {
        otCurrentIP = 11,
        otFixedIP = 12,
        otURL = 13,
        otDetail = 14
    };

    struct TTemplate
    {
        QString Label;
        QString URL;
    };
    // Ready-made redirects; "<Online IP>" stands for the machine's address and is stored as it is.
    static const QList<TTemplate> &OnlineTemplates();

    TPageOnlineSettings(TPageHost &host, QWidget *parent);
    ~TPageOnlineSettings() override;

    void Refresh() override;

    // Lays the caption of a settings page's wizard button above its picture.
    static void ArrangeWizardButton(QAbstractButton *button);

    Ui::TPageOnlineSettings &Form() const { return *ui; }

private:
    void ConnectHandlers();
    void OnlineTypeChanged();
    void edtFixedIPChanged();
    void edtURLChange();
    void cmbTemplatesChange(int index);
    void btnWizardClick();
    QAbstractButton *ButtonOf(qint32 type) const;

    std::unique_ptr<Ui::TPageOnlineSettings> ui;
};
