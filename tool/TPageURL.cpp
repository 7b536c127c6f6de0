/*
 * Builds a redirect address live from a scheme, a server, a port, a directory and a file, and
 * stores the result in the user fragment. Edits of the parts lead to URLChanged, which rebuilds
 * the whole address from the controls, so no half-built address is kept between edits. FOnline
 * decides both which server list is offered and which redirect OK writes, so it has to be set
 * before Refresh fills the list. OK and Cancel both end by opening the Dns page.
 */
#include "tool/TPageURL.h"

#include "common/ProductSettings.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"
#include "ui_TPageURL.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// These two codes are markers, not address text: URLChanged tests for them before it copies a code
// into the address, so a literal server code must not equal either of them.
const QString DomainCode = QStringLiteral("dn");
const QString IPCode = QStringLiteral("ip");

TPageURL::TChoice OperatorServer()
{
    return {QStringLiteral("Brevant"), QString::fromLatin1(ProductSettings::OperatorWebServer)};
}
} // namespace

TPageURL::TPageURL(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageURL>())
{
    ui->setupUi(this);
    QPalette okPalette = ui->btnOK->palette();
    okPalette.setColor(QPalette::ButtonText, QColor(0x1c, 0x7c, 0x1c));
    ui->btnOK->setPalette(okPalette);
    ui->edtPort->installEventFilter(this);
    ConnectHandlers();
}

TPageURL::~TPageURL() = default;

const QList<TPageURL::TChoice> &TPageURL::UrlProtocols()
{
    // Built on the first call and kept, so the returned reference stays valid. Row numbers of
    // cmbProtocol are positions in this list. The empty code of the last entry makes
    // cmbProtocolChange and URLChanged turn to the typed scheme.
    static const QList<TChoice> protocols = {
        {QStringLiteral("HTTP"), QStringLiteral("http")},
        {QStringLiteral("HTTPS"), QStringLiteral("https")},
        {QStringLiteral("FTP"), QStringLiteral("ftp")},
        {QStringLiteral("Other..."), QString()},
    };
    return protocols;
}

const QList<TPageURL::TChoice> &TPageURL::OnlineServers()
{
    static const QList<TChoice> servers = {
        OperatorServer(),
        {QStringLiteral("My Server!"), QStringLiteral("<Online IP>")},
        {QStringLiteral("Domain..."), DomainCode},
        {QStringLiteral("IP Address..."), IPCode},
    };
    return servers;
}

const QList<TPageURL::TChoice> &TPageURL::OfflineServers()
{
    static const QList<TChoice> servers = {
        OperatorServer(),
        {QStringLiteral("Domain..."), DomainCode},
        {QStringLiteral("IP Address..."), IPCode},
    };
    return servers;
}

const QList<TPageURL::TChoice> &TPageURL::Servers() const
{
    // Rows of cmbServer are positions in this list, so FOnline must not change between Refresh and
    // the handlers: row 1 is the machine's own address when online but the typed domain when
    // offline.
    return FOnline ? OnlineServers() : OfflineServers();
}

void TPageURL::ConnectHandlers()
{
    // textChanged also fires when the program sets a text, so the resets in Refresh can recompose
    // the address several times. That does no harm, because each run starts again from the
    // controls.
    const auto compose = [this] { RunGuarded([&] { URLChanged(); }); };
    for (QLineEdit *edit : {ui->edtProtocol, ui->edtDomain, ui->edtPort, ui->edtDir, ui->edtFile})
        connect(edit, &QLineEdit::textChanged, this, compose);
    connect(ui->edtIP, &TBGIPEdit::OnChanged, this, compose);
    // activated comes only from a choice by the user, not from clear or setCurrentIndex, so
    // Refresh can refill both lists without running the change handlers.
    connect(ui->cmbProtocol, &QComboBox::activated, this,
            [this] { RunGuarded([&] { cmbProtocolChange(); }); });
    connect(ui->cmbServer, &QComboBox::activated, this,
            [this] { RunGuarded([&] { cmbServerChange(); }); });
    connect(ui->btnOK, &QAbstractButton::clicked, this,
            [this] { RunGuarded([&] { btnOKClick(); }); });
    connect(ui->btnCancel, &QAbstractButton::clicked, this,
            [this] { RunGuarded([&] { btnCancelClick(); }); });
    SetDialogButtons(ui->btnOK, ui->btnCancel);
}

void TPageURL::Refresh()
{
    TBaseFrame::Refresh();
    ui->cmbProtocol->clear();
    for (const TChoice &protocol : UrlProtocols())
        ui->cmbProtocol->addItem(protocol.Label);
    // Filling an empty combo box selects its first row; -1 takes that back, so URLChanged writes
    // no scheme until the user picks one.
    ui->cmbProtocol->setCurrentIndex(-1);
    ui->edtProtocol->clear();
    ui->edtProtocol->hide();
    // Filled anew at each opening because FOnline may have changed since the last one, and the two
    // lists differ in length.
    ui->cmbServer->clear();
    for (const TChoice &server : Servers())
        ui->cmbServer->addItem(server.Label);
    ui->cmbServer->setCurrentIndex(-1);
    ui->edtDomain->clear();
    ui->edtDomain->hide();
    ui->edtIP->SetIPAddress(0);
    ui->edtIP->hide();
    // URLChanged takes 0 as no port, so the address starts without one.
    ui->edtPort->setText(QStringLiteral("0"));
    ui->edtDir->clear();
    ui->edtFile->clear();
    // Every opening starts from an empty address, not only when a reset above changed a part.
    URLChanged();
    ui->cmbProtocol->setFocus();
}

void TPageURL::cmbProtocolChange()
{
    const int index = ui->cmbProtocol->currentIndex();
    if (index < 0 || index >= UrlProtocols().size())
        return;
    if (!UrlProtocols().at(index).Code.isEmpty()) {
        ui->edtProtocol->hide();
        // Choosing a fixed scheme changes no text box, so no textChanged signal would recompose
        // the address.
        URLChanged();
    } else {
        ui->edtProtocol->show();
        ui->edtProtocol->setFocus();
    }
}

void TPageURL::cmbServerChange()
{
    const int index = ui->cmbServer->currentIndex();
    if (index < 0 || index >= Servers().size())
        return;
    // Both boxes go first, as a choice needs one of them at most. A hidden box keeps its text, but
    // URLChanged goes by the chosen row and not by what is visible.
    ui->edtDomain->hide();
    ui->edtIP->hide();
    const QString &code = Servers().at(index).Code;
    if (code == DomainCode) {
        ui->edtDomain->show();
        ui->edtDomain->setFocus();
    } else if (code == IPCode) {
        ui->edtIP->show();
        ui->edtIP->setFocus();
    } else {
        URLChanged();
    }
}

// Appends the parts in address order and leaves out those not given. For example, port 8080,
// directory "docs/" and file "a.html" add ":8080/docs/a.html" after the server; with port 0 and no
// directory the same file adds just "/a.html".
void TPageURL::URLChanged()
{
    QString url;
    const int protocol = ui->cmbProtocol->currentIndex();
    if (protocol >= 0 && protocol < UrlProtocols().size()) {
        const QString &scheme = UrlProtocols().at(protocol).Code;
        url += scheme.isEmpty() ? ui->edtProtocol->text() : scheme;
        url += QStringLiteral("://");
    }
    // The row is -1 while no server is chosen, and then the address simply goes on with the port.
    const int server = ui->cmbServer->currentIndex();
    if (server >= 0 && server < Servers().size()) {
        const QString &code = Servers().at(server).Code;
        if (code == DomainCode)
            url += ui->edtDomain->text();
        else if (code == IPCode)
            url += ui->edtIP->IPString();
        else
            url += code;
    }
    const int port = ui->edtPort->text().toInt(); // 0 when not a number
    if (port > 0)
        url += u':' + QString::number(port);
    QString directory = ui->edtDir->text();
    // The file part brings its own slash, so a final one here would be doubled. "docs" and "docs/"
    // give the same address, and a lone "/" becomes empty and adds nothing.
    if (directory.endsWith(u'/'))
        directory.chop(1);
    if (!directory.isEmpty())
        url += u'/' + directory;
    if (!ui->edtFile->text().isEmpty())
        url += u'/' + ui->edtFile->text();
    ui->edtURL->setText(url);
}

bool TPageURL::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key before the port box sees it. Keys without text, such as the
    // arrows, and texts longer than one character are not checked and go on to the base class.
    if (watched == ui->edtPort && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && !edtPortKeyPress(typed.at(0)))
            return true;
    }
    return TBaseFrame::eventFilter(watched, event);
}

bool TPageURL::edtPortKeyPress(QChar key)
{
    // isDigit also accepts the digits of other scripts, so the limit below 0x80 keeps this to 0 to
    // 9.
    if (key.isDigit() && key.unicode() < 0x80)
        return true;
    if (key == u'.' || key == u'\b')
        return true;
    // Control keys (moving, deleting, the clipboard) are not characters typed into the box.
    if (key.category() == QChar::Other_Control)
        return true;
    QApplication::beep();
    return false;
}

void TPageURL::btnOKClick()
{
    TToolState &state = State();
    if (state.HasUserInfo()) {
        const TXMLUserInfoType &user = state.UserInfoFragment();
        if (FOnline)
            user.SetOnlineURL(ui->edtURL->text());
        else
            user.SetOfflineURL(ui->edtURL->text());
    }
    state.SetUserModified(true);
    ReturnToDomainPage();
}

void TPageURL::btnCancelClick()
{
    ReturnToDomainPage();
}

void TPageURL::ReturnToDomainPage()
{
    Navigator().Open(PageId::Dns);
}
