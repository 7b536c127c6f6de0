/*
 * Edits one of two sets of user fields through a table of getter and setter pointers, so that the
 * handlers need no test for online or offline. The constructor picks the table, builds the
 * matching form and gathers its controls in F, which the other methods use in place of the form.
 * Refresh carries values from the user data to the controls, and the change handlers carry them
 * back through EditUser. Buttons and type codes are paired by index, so their orders must agree.
 */
#include "tool/TPageDomainSettings.h"

#include "common/ProductSettings.h"
#include "controls/ScaledPicture.h"
#include "controls/TBGLabel.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"
#include "ui_TPageOfflineSettings.h"
#include "ui_TPageOnlineSettings.h"

#include <QVBoxLayout>
#include <array>

struct TPageDomainSettings::TDesign
{
    // The values of OnlineType or OfflineType, one per type button.
    std::array<qint32, 4> TypeCodes;
    // Pointers to members of the user type, called as (user.*FDesign.Type)(). The setters are
    // const members, which is why the edits can work on a const user.
    qint32 (TXMLUserInfoType::*Type)() const;
    void (TXMLUserInfoType::*SetType)(qint32) const;
    qint32 (TXMLUserInfoType::*Address)() const;
    void (TXMLUserInfoType::*SetAddress)(qint32) const;
    QString (TXMLUserInfoType::*URL)() const;
    void (TXMLUserInfoType::*SetURL)(const QString &) const;
    // The wizard that composes this page's redirect.
    PageId Wizard;
};

const TPageDomainSettings::TDesign &TPageDomainSettings::DesignOf(TKind kind)
{
    using T = TXMLUserInfoType;
    // Both tables are function statics that live until the program ends, so the reference kept in
    // FDesign stays valid for the page's whole life.
    static const TDesign online{
        {11 /* current IP */, 12 /* fixed IP */, 13 /* URL */, 14 /* detail page */},
        &T::OnlineType,
        &T::SetOnlineType,
        &T::OnlineFixedIP,
        &T::SetOnlineFixedIP,
        &T::OnlineURL,
        &T::SetOnlineURL,
        PageId::OnlineURL,
    };
    static const TDesign offline{
        {21 /* offline IP */, 22 /* URL */, 23 /* default page */, 24 /* detail page */},
        &T::OfflineType,
        &T::SetOfflineType,
        &T::OfflineIP,
        &T::SetOfflineIP,
        &T::OfflineURL,
        &T::SetOfflineURL,
        PageId::OfflineURL,
    };
    return kind == Online ? online : offline;
}

// Just one of the two form pointers gets set. OnlineForm() and OfflineForm() dereference theirs
// without a test, so callers must ask for the one that fits the kind.
TPageDomainSettings::TPageDomainSettings(IPageNavigator &navigator, QWidget *parent, TKind kind)
    : TBaseFrame2(navigator, parent), FDesign(DesignOf(kind))
{
    if (kind == Online) {
        FOnlineForm = std::make_unique<Ui::TPageOnlineSettings>();
        Ui::TPageOnlineSettings &form = *FOnlineForm;
        form.setupUi(this);
        // The buttons stand in the order of the online codes: rbCurrentIP goes with 11, rbDetail
        // with 14. A button moved here without its code would store another type.
        F = {{form.rbCurrentIP, form.rbFixedIP, form.rbURL, form.rbDetail},
             form.edtFixedIP,
             form.edtURL,
             form.btnWizard,
             form.cmbTemplates};
    } else {
        FOfflineForm = std::make_unique<Ui::TPageOfflineSettings>();
        Ui::TPageOfflineSettings &form = *FOfflineForm;
        form.setupUi(this);
        F = {{form.rbOfflineIP, form.rbURL, form.rbDefault, form.rbDetail},
             form.edtOfflineIP,
             form.edtURL,
             form.btnWizard,
             nullptr};
    }
    ArrangeWizardButton(F.Wizard);
    // Comes after F is filled, since it connects the controls found there.
    ConnectHandlers();
}

TPageDomainSettings::~TPageDomainSettings() = default;

const QList<TPageDomainSettings::TTemplate> &TPageDomainSettings::OnlineTemplates()
{
    // Refresh adds the labels to the list in this order and TemplateChosen looks the URL up by the
    // same index, so the two stay matched without further data.
    static const QList<TTemplate> templates = {
        {QStringLiteral("Default"), QString::fromLatin1(ProductSettings::OperatorHomePage)},
        {QStringLiteral("HTTP(80)"), QStringLiteral("http://<Online IP>")},
        {QStringLiteral("HTTP[8080]"), QStringLiteral("http://<Online IP>:8080")},
        {QStringLiteral("HTTPS"), QStringLiteral("https://<Online IP>")},
        {QStringLiteral("FTP"), QStringLiteral("FTP://<Online IP>")},
    };
    return templates;
}

void TPageDomainSettings::ArrangeWizardButton(QAbstractButton *button)
{
    // The skinned button draws its picture beside the caption; there is room only for one
    // above the other.
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(1);
    auto *caption = new TBGLabel(QStringLiteral("Wizard..."), button);
    auto *picture = new TBGLabel(button);
    picture->setPixmap(LoadScaledPixmap(QStringLiteral(":/pellory/Wizard24.png")));
    for (TBGLabel *label : {caption, picture}) {
        label->setAlignment(Qt::AlignCenter);
        // The labels cover the button; without this they would receive the mouse presses meant for
        // it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
}

void TPageDomainSettings::ConnectHandlers()
{
    for (QAbstractButton *button : std::as_const(F.Types)) {
        // The button losing its check is no choice: the one gaining it tells.
        OnEdit(button, &QAbstractButton::toggled, [this, button] {
            if (button->isChecked())
                TypeChanged();
        });
    }
    OnEdit(F.Address, &TBGIPEdit::OnChanged, [this] { AddressChanged(); });
    OnEdit(F.URL, &QLineEdit::textChanged, [this] { URLChanged(); });
    // activated comes from the user's choice, not from a change of index in code, and it comes
    // again when the same template is picked twice.
    if (F.Templates)
        OnEdit(F.Templates, &QComboBox::activated, [this] { TemplateChosen(); });
    connect(F.Wizard, &QAbstractButton::clicked, this,
            [this] { RunGuarded([&] { Navigator().Open(FDesign.Wizard); }); });
}

// Finds the button by the position of its code: on the offline page 23 is at index 2, which gives
// rbDefault. A code outside the table gives null, so callers must test the result.
QAbstractButton *TPageDomainSettings::ButtonOf(qint32 type) const
{
    for (int i = 0; i < F.Types.size(); ++i) {
        if (FDesign.TypeCodes[i] == type)
            return F.Types[i];
    }
    return nullptr;
}

void TPageDomainSettings::Refresh()
{
    // Holds back the OnEdit handlers until the method returns, so that showing stored values does
    // not write them back as edits.
    const TFilling filling(*this);
    TBaseFrame2::Refresh();
    if (F.Templates) {
        F.Templates->clear();
        for (const TTemplate &entry : OnlineTemplates())
            F.Templates->addItem(entry.Label);
        // Adding to an empty combo box selects its first entry; clearing the selection keeps it
        // from looking like the template in use.
        F.Templates->setCurrentIndex(-1);
    }
    TToolState &state = State();
    if (!state.HasUserInfo())
        return;
    const TXMLUserInfoType &user = state.UserInfoFragment();
    if (QAbstractButton *button = ButtonOf((user.*FDesign.Type)()))
        button->setChecked(true);
    // The data holds the address as a signed number. The cast keeps the bits, so a stored -1
    // reaches the control as 4294967295, and AddressChanged casts it back the same way.
    F.Address->SetIPAddress(quint32((user.*FDesign.Address)()));
    F.URL->setText((user.*FDesign.URL)());
}

void TPageDomainSettings::TypeChanged()
{
    // The edit takes what it writes by value: it runs inside the state, not on the page.
    QList<qint32> codes;
    // With the third button of the online page checked, codes becomes {13}.
    for (int i = 0; i < F.Types.size(); ++i) {
        if (F.Types[i]->isChecked())
            codes.append(FDesign.TypeCodes[i]);
    }
    const auto setType = FDesign.SetType;
    State().EditUser([setType, codes](const TXMLUserInfoType &user) {
        for (const qint32 code : codes)
            (user.*setType)(code);
    });
}

void TPageDomainSettings::AddressChanged()
{
    const auto setAddress = FDesign.SetAddress;
    const qint32 address = qint32(F.Address->IPAddress());
    State().EditUser(
        [setAddress, address](const TXMLUserInfoType &user) { (user.*setAddress)(address); });
}

void TPageDomainSettings::URLChanged()
{
    const auto setURL = FDesign.SetURL;
    const QString url = F.URL->text();
    State().EditUser([setURL, url](const TXMLUserInfoType &user) { (user.*setURL)(url); });
}

void TPageDomainSettings::TemplateChosen()
{
    const int index = F.Templates->currentIndex();
    const QList<TTemplate> &templates = OnlineTemplates();
    if (index >= 0 && index < templates.size())
        F.URL->setText(templates.at(index).URL);
}
