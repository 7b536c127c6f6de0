/*
 * Runs the real program as a child process and judges it from outside by exit code, error output
 * and time. The fixture's machine supplies the environment, and Run turns one complete run into
 * values a test can check.
 */
#include "common/Common.h"
#include "common/system/InstanceLockFile.h"
#include "common/system/LockFileRegistry.h"
#include "tests/host/TarnwickProcess.h"
#include "tests/support/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The real pellory on a private bus where nothing serves Tarnwick's objects.
class PelloryProcessTest : public ::testing::Test
{
protected:
    // A skip in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (!Machine.BusReady())
            GTEST_SKIP() << "dbus-daemon is not available";
    }

    // Runs pellory to its end; false when it did not end in time.
    bool Run(int *exitCode, QString *errors, int timeoutMs = 20000)
    {
        // On false neither output is set, so callers assert the result before they read them.
        QProcess process;
        process.setProcessEnvironment(Machine.Environment());
        EndWithTest(process);
        process.start(QStringLiteral(QUILLON_PELLORY_PATH), {});
        if (!process.waitForFinished(timeoutMs)) {
            // The second wait collects the killed process before its QProcess object is destroyed.
            process.kill();
            process.waitForFinished();
            return false;
        }
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return true;
    }

    // GoogleTest makes a new fixture for each test, so each has its own machine.
    TarnwickMachine Machine;
};

TEST_F(PelloryProcessTest, WithoutTarnwickItEndsWithAMessageAndExitCodeOne)
{
    int exitCode = 0;
    QString errors;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Run(&exitCode, &errors));
    EXPECT_EQ(exitCode, 1);
    // Tighter than Run's 20 seconds: a run of 17 seconds ends in time but fails here.
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(errors.contains(QLatin1String("Pellory: "))) << qPrintable(errors);
    // The product's own words, not the bus's ("The name ... was not provided ...").
    EXPECT_TRUE(errors.contains(QLatin1String("Tarnwick is not running."))) << qPrintable(errors);
    EXPECT_FALSE(errors.contains(QLatin1String("org.freedesktop"))) << qPrintable(errors);
    EXPECT_FALSE(errors.contains(QLatin1String("com.brevant.Tarnwick"))) << qPrintable(errors);
}

TEST_F(PelloryProcessTest, ASecondStartEndsAtOnceShowingNothing)
{
    // The test holds the instance lock itself, in the place of a first running program.
    const LockFileRegistry registry(Machine.Path(QStringLiteral("runtime")));
    InstanceLockFile first(
        registry.LockFilePath(PelloryWindowClass, QStringLiteral("Quillon User Profile")));
    ASSERT_TRUE(first.TryAcquire());
    // Starts at -1, so the expected 0 can only come from Run.
    int exitCode = -1;
    QString errors;
    ASSERT_TRUE(Run(&exitCode, &errors, 10000));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
}

} // namespace
