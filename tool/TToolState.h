#pragma once

#include "client/IUserManager.h"
#include "common/profile/TXMLLocalSettingType.h"
#include "common/profile/TXMLUserInfoType.h"
#include "tool/TSvcObj.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// The objects every page works on: the connections to Tarnwick, the active user's data and the
// local settings as fragments, and the "modified" markers. One per window; pages get it by
// reference and follow its signals.
class TToolState : public QObject
{
    Q_OBJECT
public:
    TToolState(std::unique_ptr<ISvcInvoker> svcInvoker, std::unique_ptr<IUserManager> userManager,
               std::function<std::unique_ptr<TSvcObj>()> makeServiceOptions);

    ISvcInvoker &SvcInvokerConn() { return *FSvcInvoker; }
    IUserManager &UserManagerConn() { return *FUserManager; }

    // Null handles when no user is loaded.
    const TXMLUserInfoType &UserInfoFragment() const { return FUserInfo; }
    const TXMLLocalSettingType &LocalSettingFragment() const { return FLocalSetting; }
    bool HasUserInfo() const { return !FUserInfo.IsNull(); }
    bool HasLocalSetting() const { return !FLocalSetting.IsNull(); }

    // Reads Tarnwick's network and user state once each and announces what changed since the
    // last poll; then follows the user: without one the fragments are released, and a user's
    // missing fragments are loaded. Throws QuillonError when Tarnwick does not answer. Does
    // nothing while Tarnwick is gone.
    void Poll();

    // Tarnwick left the bus: polls stop asking it until Reconnect.
    void TarnwickGone();
    // Tarnwick is back: the objects made on the new Tarnwick replace the old ones and the state
    // is read afresh. The fragments are loaded again unless they hold unapplied changes.
    void Reconnect(std::unique_ptr<ISvcInvoker> svcInvoker,
                   std::unique_ptr<IUserManager> userManager);
    bool TarnwickRunning() const { return FTarnwickRunning; }

    // Loads both fragments from Tarnwick; both are replaced, or neither when a load fails.
    void LoadFragments();
    // Binds fragment texts as loaded; throws QuillonError for text that is not the element.
    void BindFragments(const QString &userInfo, const QString &localSetting);
    void ReleaseFragments();
    void ReleaseUserInfo();

    void SetUserModified(bool value);
    // Applies a change to the user's data and marks it modified; does nothing without a user.
    void EditUser(const std::function<void(const TXMLUserInfoType &user)> &edit);
    bool SettingsModified() const { return FSettingsModified; }
    void SetSettingsModified(bool value) { FSettingsModified = value; }
    // Whether anything waits for OK or Apply.
    bool HasUnappliedChanges() const;

    TSvcObj *ServiceOptions() const { return FServiceOptions.get(); }
    TSvcObj &EnsureServiceOptions();

Q_SIGNALS:
    void NetworkChanged(bool online);
    void UserStateChanged(qint32 userState);
    // Fragments were bound or released.
    void FragmentsChanged();
    void TarnwickRunningChanged(bool running);

private:
    std::unique_ptr<ISvcInvoker> FSvcInvoker;
    std::unique_ptr<IUserManager> FUserManager;
    std::function<std::unique_ptr<TSvcObj>()> FMakeServiceOptions;
    TXMLUserInfoType FUserInfo;
    TXMLLocalSettingType FLocalSetting;
    bool FSettingsModified = false;
    std::unique_ptr<TSvcObj> FServiceOptions;
    // As last polled; nothing before the first poll.
    std::optional<bool> FOnline;
    std::optional<qint32> FUserState;
    bool FTarnwickRunning = true;
};
