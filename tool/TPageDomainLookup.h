#pragma once

#include "tool/TBaseFrame.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class TXMLUserInfoType;

// The part that the parent and child dialogs share: while the user types a domain, the service's
// matching domains are listed 500 ms after the last key; OK asks the service for the domain's
// sequence number and refuses a domain it does not know. Both lead back to the hierarchy page.
class TPageDomainLookup : public TBaseFrame
{
    Q_OBJECT
public:
    static constexpr int LookupDelay = 500;

    QTimer &LookupTimer() const { return *Timer1; }

protected:
    // The controls of the member's form that the lookup works on.
    struct TLookupControls
    {
        QLineEdit *Domain;
        QListWidget *Matches;
        QCheckBox *ListMatched;
        QPushButton *OK;
        QPushButton *Cancel;
        // The parent dialog's OK needs a domain; the child's is enabled by any change.
        bool OKNeedsDomain;
    };

    TPageDomainLookup(IPageNavigator &navigator, QWidget *parent);
    // Called by the member once its form is set up.
    void Bind(const TLookupControls &controls);

    // Stops the countdown and empties the list.
    void ClearLookup();

    // Writes the accepted entry: the typed domain, with the sequence number the service gave.
    virtual void WriteEntry(const TXMLUserInfoType &info, const QString &domain,
                            qint32 sequence) = 0;

private:
    void edtDomainChange();
    void Timer1Timer();
    void lstDomainsClick(QListWidgetItem *item);
    void btnOKClick();
    void btnCancelClick();
    void ReturnToHierarchy();

    QTimer *Timer1 = nullptr;
    TLookupControls F{};
};
