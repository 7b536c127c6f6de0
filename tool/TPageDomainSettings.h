#pragma once

#include "tool/TBaseFrame.h"

#include <QList>
#include <QString>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class TBGIPEdit;

namespace Ui {
class TPageOnlineSettings;
class TPageOfflineSettings;
} // namespace Ui

// Inside the Domain page: what the domain points to while the machine is signed in (online), or
// while it is not (offline). The two are one page on two forms; a table holds what differs: the
// type codes of the buttons, the user's fields they show, and the redirect the wizard composes.
class TPageDomainSettings : public TBaseFrame2
{
    Q_OBJECT
public:
    enum TKind
    {
        Online,
        Offline
    };

    struct TTemplate
    {
        QString Label;
        QString URL;
    };
    // Ready-made online redirects; "<Online IP>" stands for the machine's address and is stored
    // as it is.
    static const QList<TTemplate> &OnlineTemplates();

    TPageDomainSettings(IPageNavigator &navigator, QWidget *parent, TKind kind);
    ~TPageDomainSettings() override;

    void Refresh() override;

    // The form of the online page, and of the offline one: each page has only its own.
    Ui::TPageOnlineSettings &OnlineForm() const { return *FOnlineForm; }
    Ui::TPageOfflineSettings &OfflineForm() const { return *FOfflineForm; }

private:
    struct TDesign;
    // The controls of the page's form that the table's fields go to.
    struct TControls
    {
        // In the order of the design's type codes.
        QList<QAbstractButton *> Types;
        TBGIPEdit *Address = nullptr;
        QLineEdit *URL = nullptr;
        QAbstractButton *Wizard = nullptr;
        // Null on a page without templates.
        QComboBox *Templates = nullptr;
    };

    static const TDesign &DesignOf(TKind kind);
    // Lays the caption of the wizard button above its picture.
    static void ArrangeWizardButton(QAbstractButton *button);
    void ConnectHandlers();
    QAbstractButton *ButtonOf(qint32 type) const;
    void TypeChanged();
    void AddressChanged();
    void URLChanged();
    void TemplateChosen();

    const TDesign &FDesign;
    std::unique_ptr<Ui::TPageOnlineSettings> FOnlineForm;
    std::unique_ptr<Ui::TPageOfflineSettings> FOfflineForm;
    TControls F;
};
