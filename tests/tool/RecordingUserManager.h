/*
 * Wraps another user manager for tests: each override forwards its arguments and hands back the
 * inner result unchanged, so the calling code gets the same answers as without the wrapper. On the
 * way, some calls append their name to Calls through Note(), and the two polled reads raise a
 * counter. The name is written before the call is forwarded, so an operation that throws is
 * recorded as well.
 */
#pragma once

#include "client/IUserManager.h"

#include <QStringList>
#include <memory>

// Passes every call on to Tarnwick and writes down the names of the operations that change
// something, so a test sees which were made, and counts the reads of the polled values.
class RecordingUserManager : public IUserManager
{
public:
    // Takes sole ownership of the inner manager, which has to be non-null because every override
    // dereferences it.
    explicit RecordingUserManager(std::unique_ptr<IUserManager> inner) : FInner(std::move(inner)) {}

    // In call order and with repeats, so a test can compare the whole list or clear it between
    // steps.
    QStringList Calls;
    int OnlineReads = 0;
    int UserStateReads = 0;

    void ChangeUser(const QString &regKey) override
    {
        Note("ChangeUser");
        FInner->ChangeUser(regKey);
    }
    void ResendKey(const QString &domain) override
    {
        Note("ResendKey");
        FInner->ResendKey(domain);
    }
    QString LoadUser(bool remote) override { return FInner->LoadUser(remote); }
    void SaveUser(const QString &userData, bool remote) override
    {
        // The two targets get distinct names: a call with remote set is listed as
        // SaveUser(remote).
        Note(remote ? "SaveUser(remote)" : "SaveUser(local)");
        FInner->SaveUser(userData, remote);
    }
    QString LoadSetting() override { return FInner->LoadSetting(); }
    void SaveSetting(const QString &localSetting) override
    {
        Note("SaveSetting");
        FInner->SaveSetting(localSetting);
    }
    void RebuildKey() override
    {
        Note("RebuildKey");
        FInner->RebuildKey();
    }
    void ResendAnswer() override
    {
        Note("ResendAnswer");
        FInner->ResendAnswer();
    }
    QStringList GetDomainList(const QString &domain) override
    {
        return FInner->GetDomainList(domain);
    }
    bool CheckExist(const QString &domain) override { return FInner->CheckExist(domain); }
    void NewUser(const QString &userName, const QString &domain, const QString &email,
                 const QString &answer) override
    {
        Note("NewUser");
        FInner->NewUser(userName, domain, email, answer);
    }
    qint32 GetSeqByDomain(const QString &domain) override { return FInner->GetSeqByDomain(domain); }
    bool SignIn() override
    {
        Note("SignIn");
        return FInner->SignIn();
    }
    void SignOut() override
    {
        Note("SignOut");
        FInner->SignOut();
    }
    qint32 UserState() override
    {
        ++UserStateReads;
        return FInner->UserState();
    }
    QString Answer() override { return FInner->Answer(); }
    // Not listed in Calls, like the loads and lookups.
    void SetAnswer(const QString &value) override { FInner->SetAnswer(value); }
    bool Online() override
    {
        ++OnlineReads;
        return FInner->Online();
    }

private:
    void Note(const char *name) { Calls.append(QString::fromLatin1(name)); }

    std::unique_ptr<IUserManager> FInner;
};
