/*
 * Checks how a service module installs, uninstalls and runs, against an in-memory service manager
 * and status sink and a real policy file in a temporary folder. The fixture owns these and hands
 * the module pointers and callbacks to them, so a test steers the module by changing fixture
 * fields and reads the outcome from the same place. Install tests compare the recorded create and
 * delete requests. Run tests queue a zero-delay timer first, because Run blocks until its loop
 * ends, and afterwards compare the reported states.
 */
#include "common/QuillonError.h"
#include "common/system/IServiceManager.h"
#include "host/app/IServiceStatus.h"
#include "host/app/SystemBusPolicy.h"
#include "host/app/TServiceModule.h"
#include "tests/host/TempFolder.h"

#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

class FakeServiceManager : public IServiceManager
{
public:
    bool IsInstalled(const QString &name) override { return Installed.contains(name); }
    bool CreateService(const QString &name, const QString &executable) override
    {
        // Logged before the failure check, so a refused attempt counts too: one failure and one
        // success leave two entries here but one in Installed.
        Created.append(name + u' ' + executable);
        // CreateError is both the switch and the message: any text makes creation fail, and
        // LastError returns that same text.
        if (!CreateError.isEmpty())
            return false;
        Installed.append(name);
        return true;
    }
    bool DeleteService(const QString &name) override
    {
        // Logs the request even for a name that is not installed, so an unchanged list shows that
        // the module made no second call.
        Deleted.append(name);
        Installed.removeAll(name);
        return true;
    }
    QString LastError() const override { return CreateError; }
    QStringList Installed, Created, Deleted;
    QString CreateError;
};

// Keeps the reported states in order. Started stands for having been launched by the service
// manager and may be changed before a run.
class FakeServiceStatus : public IServiceStatus
{
public:
    bool Available() const override { return Started; }
    void Report(TServiceState state) override { Reports.push_back(state); }
    bool Started = true;
    std::vector<TServiceState> Reports;
};

class ServiceModuleTest : public ::testing::Test
{
protected:
    // The callbacks read Root and count into GroupsMade when the module calls them, not when it is
    // made. They capture the fixture, so the module must not outlive it.
    std::unique_ptr<TServiceModule> Make(bool hasServices)
    {
        TServiceModule::Platform platform;
        platform.Manager = &Manager;
        platform.Status = &Status;
        platform.Policy = &Policy;
        platform.HasServices = hasServices;
        platform.Executable = QStringLiteral("/opt/q/tarnwick");
        platform.IsRoot = [this] { return Root; };
        platform.EnsureGroup = [this] { ++GroupsMade; };
        auto module = std::make_unique<TServiceModule>(platform);
        module->ServiceName = QStringLiteral("Quillon");
        return module;
    }
    bool PolicyInstalled() const { return QFileInfo::exists(Policy.FilePath()); }

    TempFolder Folder;
    bool Root = true;
    int GroupsMade = 0;
    FakeServiceManager Manager;
    FakeServiceStatus Status;
    // Must stay below Folder: members are initialised in declaration order, and this initialiser
    // already asks Folder for its path.
    SystemBusPolicy Policy{Folder.Path()};
};

using State = TServiceState;

TEST_F(ServiceModuleTest, InstallCreatesServiceAndPolicyOnce)
{
    auto module = Make(true);
    EXPECT_TRUE(module->InstallService());
    EXPECT_TRUE(module->InstallService());
    // Comparing with a one-entry list shows that the second install made no create request,
    // although it ran the group step again.
    EXPECT_EQ(Manager.Created, QStringList{QStringLiteral("Quillon /opt/q/tarnwick")});
    EXPECT_TRUE(PolicyInstalled());
    EXPECT_EQ(GroupsMade, 2) << "a group removed since an installation comes back";
}

TEST_F(ServiceModuleTest, UninstallRemovesServiceAndPolicy)
{
    auto module = Make(true);
    module->InstallService();
    EXPECT_TRUE(module->UninstallService());
    EXPECT_EQ(Manager.Deleted, QStringList{QStringLiteral("Quillon")});
    EXPECT_FALSE(PolicyInstalled());
    // Nothing left to remove: quiet success, no second delete.
    EXPECT_TRUE(module->UninstallService());
    EXPECT_EQ(Manager.Deleted.size(), 1);
}

TEST_F(ServiceModuleTest, OnlyRootMayInstallOrUninstallAndOthersAreRefusedBeforeAnyStep)
{
    Root = false;
    auto module = Make(true);
    // Both literals decay to const char* and both methods share a signature, so the two pairs have
    // one type and can sit in the same braced list.
    for (const auto &[option, run] : {std::pair{"-Install", &TServiceModule::InstallService},
                                      std::pair{"-Uninstall", &TServiceModule::UninstallService}}) {
        try {
            ((*module).*run)();
            // Reached when nothing was thrown. It does not end the test, so the other option is
            // still tried.
            ADD_FAILURE() << option << " ran without root";
        } catch (const QuillonError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("root"))) << option;
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(option))) << option;
        }
    }
    EXPECT_TRUE(Manager.Created.isEmpty());
    EXPECT_TRUE(Manager.Deleted.isEmpty());
    EXPECT_FALSE(PolicyInstalled());
}

TEST_F(ServiceModuleTest, AFileOthersCouldChangeIsRefusedBeforeAnyStepEvenWhenInstalled)
{
    TempFolder files;
    const QString program = files.Write(QStringLiteral("tarnwick"), "program");
    const QString profile = files.Write(QStringLiteral("AppProfile.xml"), "<Application/>");
    // Adds the group-write bit to whatever the file already has, so that bit alone is the reason
    // for refusal.
    QFile::setPermissions(profile, QFile::permissions(profile) | QFile::WriteGroup);
    // Listed as installed beforehand, to show that the file check does not depend on there being a
    // service to create.
    Manager.Installed.append(QStringLiteral("Quillon"));
    TServiceModule::Platform platform;
    platform.Manager = &Manager;
    platform.Policy = &Policy;
    platform.HasServices = true;
    platform.Executable = program;
    platform.IsRoot = [] { return true; };
    platform.EnsureGroup = [this] { ++GroupsMade; };
    platform.RootReadFiles = {program, profile};
    TServiceModule checked(platform);
    checked.ServiceName = QStringLiteral("Quillon");
    try {
        checked.InstallService();
        ADD_FAILURE() << "a group-writable profile was accepted";
    } catch (const QuillonError &error) {
        EXPECT_TRUE(error.message().contains(profile + QStringLiteral(" is writable by its group")))
            << qPrintable(error.message());
    }
    // Zero shows that the refusal came before the group step, not merely before the service was
    // created.
    EXPECT_EQ(GroupsMade, 0);
    EXPECT_FALSE(PolicyInstalled());

    // Sets the mode to 0604, which drops group write. The same module now accepts the file, so
    // permissions are looked at on each install, not once at construction.
    QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(checked.InstallService());
    EXPECT_EQ(GroupsMade, 1);
}

TEST_F(ServiceModuleTest, AFailedStepIsReportedAndTheNextInstallTriesAgain)
{
    auto module = Make(true);
    Manager.CreateError = QStringLiteral("systemctl enable quillon.service failed");
    try {
        module->InstallService();
        ADD_FAILURE() << "a failed step passed";
    } catch (const QuillonError &error) {
        // The manager's LastError text must reach the caller unchanged.
        EXPECT_EQ(error.message(), Manager.CreateError);
    }
    Manager.CreateError.clear();
    EXPECT_TRUE(module->InstallService());
    EXPECT_EQ(Manager.Created.size(), 2);
    EXPECT_TRUE(module->IsInstalled());
}

TEST_F(ServiceModuleTest, WithoutServiceManagerNothingIsTouched)
{
    auto module = Make(false);
    // Gives the uninstall something it could delete, so the empty Deleted list below means more
    // than that there was nothing to do.
    Manager.Installed.append(QStringLiteral("Quillon"));
    EXPECT_FALSE(module->InstallService());
    EXPECT_FALSE(module->UninstallService());
    EXPECT_TRUE(Manager.Created.isEmpty());
    EXPECT_TRUE(Manager.Deleted.isEmpty());
    EXPECT_FALSE(PolicyInstalled());
}

TEST_F(ServiceModuleTest, StopControlMovesServiceThroughEveryState)
{
    auto module = Make(true);
    // Fires once Run has its loop going, which is why the state seen inside is Running. Capturing
    // locals by reference is fine because Run returns before they go out of scope.
    QTimer::singleShot(0, module.get(), [&] {
        EXPECT_EQ(module->State(), State::Running);
        module->ControlHandler(42); // not a stop: ignored, reports nothing
        module->ControlHandler(TServiceModule::ControlStop);
    });
    module->Run();
    EXPECT_TRUE(module->RunAsService());
    EXPECT_EQ(Status.Reports, (std::vector<State>{State::StartPending, State::Running,
                                                  State::StopPending, State::Stopped}));
}

TEST_F(ServiceModuleTest, LoopEndedFromInsideStillReportsStopPendingThenStopped)
{
    auto module = Make(true);
    // Ends the loop without a control code, yet the reports must match those of a stop sent
    // through ControlHandler.
    QTimer::singleShot(0, module.get(), [&] { module->StopLoop(); });
    module->Run();
    EXPECT_EQ(Status.Reports, (std::vector<State>{State::StartPending, State::Running,
                                                  State::StopPending, State::Stopped}));
}

TEST_F(ServiceModuleTest, AStopAskedForBeforeTheLoopRunsEndsItAtOnce)
{
    // As when a signal arrives while a start-up message box has its own loop running.
    auto module = Make(true);
    module->ControlHandler(TServiceModule::ControlStop);
    bool loopRan = false;
    // Should the loop start after all, this ends it, so the test fails on loopRan instead of
    // hanging.
    QTimer::singleShot(0, module.get(), [&] {
        loopRan = true;
        module->StopLoop();
    });
    module->Run();
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(Status.Reports.back(), State::Stopped);
}

TEST_F(ServiceModuleTest, NotStartedByServiceManagerRunsAsApplicationSilently)
{
    for (const bool hasServices : {true, false}) {
        SCOPED_TRACE(hasServices ? "service manager present" : "no service manager");
        // The rounds pair true with false and false with true: a manager that did not start us,
        // then a start signal without a manager. Neither alone gives service mode.
        Status.Started = !hasServices; // with no service manager a socket alone decides nothing
        Status.Reports.clear();
        auto module = Make(hasServices);
        QTimer::singleShot(0, module.get(), [&] { module->StopLoop(); });
        module->Run();
        EXPECT_FALSE(module->RunAsService());
        EXPECT_TRUE(Status.Reports.empty());
    }
}

} // namespace
