/*
 * Keeps a window's copy of Tarnwick's data in step with it. Poll compares fresh readings with
 * FOnline and FUserState, signals the differences and loads or releases the fragments to match the
 * user's state. TarnwickGone suspends that; Reconnect swaps in new objects and forgets the
 * readings, so the next Poll announces both again.
 */
#include "tool/TToolState.h"

#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"
#include "common/profile/TXMLDocument.h"

namespace {
TXMLNode BindFragment(const QString &text, const char *rootName)
{
    const auto document = TXMLDocument::LoadFromText(text);
    const pugi::xml_node root = document->DocumentElement();
    if (QString::fromUtf8(root.name()) != QLatin1String(rootName))
        throw QuillonError(
            QStringLiteral("Tarnwick sent no %1 element").arg(QLatin1String(rootName)));
    // The pugi node is only a handle into the document's memory, so the document goes along with
    // it.
    return TXMLNode(document, root);
}
} // namespace

TToolState::TToolState(std::unique_ptr<ISvcInvoker> svcInvoker,
                       std::unique_ptr<IUserManager> userManager,
                       std::function<std::unique_ptr<TSvcObj>()> makeServiceOptions)
    : FSvcInvoker(std::move(svcInvoker)), FUserManager(std::move(userManager)),
      FMakeServiceOptions(std::move(makeServiceOptions))
{}

void TToolState::Poll()
{
    if (!FTarnwickRunning)
        return;
    // Both are read before anything is stored or signalled, so a throw leaves the last readings
    // untouched. An empty optional differs from any value: the first poll signals even when online
    // is false.
    const bool online = FUserManager->Online();
    const qint32 userState = FUserManager->UserState();
    if (FOnline != online) {
        FOnline = online;
        Q_EMIT NetworkChanged(online);
    }
    if (FUserState != userState) {
        FUserState = userState;
        Q_EMIT UserStateChanged(userState);
    }
    if (userState == TarnwickDBus::usNoUser)
        ReleaseFragments();
    else if ((userState == TarnwickDBus::usActive || userState == TarnwickDBus::usInactive) &&
             (!HasUserInfo() || !HasLocalSetting()))
        LoadFragments();
}

void TToolState::TarnwickGone()
{
    if (!FTarnwickRunning)
        return;
    FTarnwickRunning = false;
    Q_EMIT TarnwickRunningChanged(false);
}

void TToolState::Reconnect(std::unique_ptr<ISvcInvoker> svcInvoker,
                           std::unique_ptr<IUserManager> userManager)
{
    // References obtained earlier from SvcInvokerConn and UserManagerConn end with the old
    // objects.
    FSvcInvoker = std::move(svcInvoker);
    FUserManager = std::move(userManager);
    // The new Tarnwick may keep another user or none: everything is read again.
    FOnline.reset();
    FUserState.reset();
    // Null fragments make the next Poll load them once a user is active or inactive.
    if (!HasUnappliedChanges()) {
        FUserInfo = {};
        FLocalSetting = {};
    }
    FTarnwickRunning = true;
    Q_EMIT TarnwickRunningChanged(true);
}

void TToolState::LoadFragments()
{
    const QString userInfo = FUserManager->LoadUser(false);
    BindFragments(userInfo, FUserManager->LoadSetting());
}

void TToolState::BindFragments(const QString &userInfoText, const QString &localSettingText)
{
    // Both texts are bound to locals first: a bad LocalSetting throws before FUserInfo is touched.
    TXMLUserInfoType userInfo(BindFragment(userInfoText, "UserInfo"));
    TXMLLocalSettingType localSetting(BindFragment(localSettingText, "LocalSetting"));
    FUserInfo = userInfo;
    FLocalSetting = localSetting;
    Q_EMIT FragmentsChanged();
}

void TToolState::ReleaseFragments()
{
    // Poll comes here on each tick without a user, so the signal is kept for a real release.
    if (!HasUserInfo() && !HasLocalSetting())
        return;
    FUserInfo = {};
    FLocalSetting = {};
    Q_EMIT FragmentsChanged();
}

void TToolState::ReleaseUserInfo()
{
    if (!HasUserInfo())
        return;
    FUserInfo = {};
    Q_EMIT FragmentsChanged();
}

void TToolState::SetUserModified(bool value)
{
    if (HasUserInfo())
        FUserInfo.SetModified(value);
}

void TToolState::EditUser(const std::function<void(const TXMLUserInfoType &user)> &edit)
{
    if (!HasUserInfo())
        return;
    // An edit that throws leaves the marker as it was.
    edit(FUserInfo);
    SetUserModified(true);
}

bool TToolState::HasUnappliedChanges() const
{
    return (HasUserInfo() && FUserInfo.Modified()) || FSettingsModified;
}

TSvcObj &TToolState::EnsureServiceOptions()
{
    // Made on first use; if the factory throws, FServiceOptions stays empty and the next call
    // tries again.
    if (!FServiceOptions)
        FServiceOptions = FMakeServiceOptions();
    return *FServiceOptions;
}
