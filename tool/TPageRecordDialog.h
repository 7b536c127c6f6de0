#pragma once

#include "tool/PelloryText.h"
#include "tool/TBaseFrame.h"

#include <memory>

class TXMLUserInfoType;

namespace Ui {
class TPageRecordDialog;
}

// Adds or edits one record of the domain; the host, alias and mail exchanger dialogs are this
// one design with their own fields. OK writes the record into its list and marks the user's data
// modified; OK and Cancel both lead back to the records page.
class TPageRecordDialog : public TBaseFrame
{
    Q_OBJECT
public:
    ~TPageRecordDialog() override;

    // -1 for a new record, else the record's position in its list. Set by every opening.
    void SetIndex(int index) { FIndex = index; }
    int Index() const { return FIndex; }

    void Refresh() override;

    Ui::TPageRecordDialog &Form() const { return *ui; }

protected:
    // What one member shows: its group box name, titles, labels and fields.
    struct TDesign
    {
        const char *GroupName;
        PelloryText::Id NewTitle;
        PelloryText::Id EditTitle;
        const char *NameLabel;
        const char *SecondLabel;
        bool AddressField; // the second field takes an address, not a name
        bool PreferenceField;
    };

    TPageRecordDialog(IPageNavigator &navigator, QWidget *parent, const TDesign &design);

    // Puts the record at index into the fields and returns its time to live in seconds.
    virtual qint32 ShowRecord(const TXMLUserInfoType &info, int index) = 0;
    // Writes the fields into the record at index (a new one at the end for -1), time to live last.
    virtual void WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl) = 0;

    // The record to write: the one at index, or a new one at the end of the list.
    template <class TList> static auto Target(const TList &list, int index)
    {
        return index < 0 ? list.Add() : list[index];
    }
    // The preference typed, 10 when it is not a number.
    qint32 Preference() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &SecondField() const;
    void SelectTTL(qint32 seconds);
    qint32 TTLSeconds() const;
    void RecordModified();
    void btnOKClick();
    void btnCancelClick();
    void ReturnToRecords();

    std::unique_ptr<Ui::TPageRecordDialog> ui;
    const TDesign FDesign;
    int FIndex = -1;
};
