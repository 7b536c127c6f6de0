#pragma once

#include "tool/TBaseFrame.h"

#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class TPageURL;
}

// Composes a redirect address from its parts and stores it as the online or the offline
// redirect; OK and Cancel lead back to the Domain page. It always starts from empty parts.
class TPageURL : public TBaseFrame
{
    Q_OBJECT
public:
    // A label of a list and what it writes into the address.
    struct TChoice
    {
        QString Label;
        QString Code;
    };
    // An empty scheme: the user types one.
    static const QList<TChoice> &UrlProtocols();
    // "dn": a server name typed by the user, "ip": a typed address; any other code is written as
    // it stands ("<Online IP>" is the machine's own address).
    static const QList<TChoice> &OnlineServers();
    static const QList<TChoice> &OfflineServers();

    TPageURL(IPageNavigator &navigator, QWidget *parent);
    ~TPageURL() override;

    void Refresh() override;
    bool Online() const { return FOnline; }
    void SetOnline(bool online) { FOnline = online; }

    Ui::TPageURL &Form() const { return *ui; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectHandlers();
    const QList<TChoice> &Servers() const;
    void cmbProtocolChange();
    void cmbServerChange();
    void URLChanged();
    bool edtPortKeyPress(QChar key);
    void btnOKClick();
    void btnCancelClick();
    void ReturnToDomainPage();

    std::unique_ptr<Ui::TPageURL> ui;
    bool FOnline = true;
};
