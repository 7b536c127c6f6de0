// Tarnwick loads the graphics libraries only when it has a display to show its tray on.
#include "tests/host/TarnwickProcess.h"
#include "tests/host/XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the real program with and without a display and judges what it loaded from the kernel's
// list of its mapped files.
class TarnwickDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Machine.BusReady())
            GTEST_SKIP() << "dbus-daemon is not available";
        // The machine starts from the caller's environment and sets the offscreen platform itself.
        // All three must go, or the outcome would depend on where the tests run.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            Machine.UnsetEnv(QString::fromLatin1(name));
    }
    bool UseDisplay()
    {
        // Held by the fixture, not by this function, so the display server is still there while
        // the program runs.
        Display = std::make_unique<XvfbDisplay>();
        if (!Display->Ready())
            return false;
        Machine.SetEnv(QStringLiteral("DISPLAY"), Display->Name());
        // Without its picture the About box would stop the start-up with an error box.
        QFile::copy(QStringLiteral(QUILLON_ABOUT_PICTURE),
                    Machine.Path(QStringLiteral("app/About.bmp")));
        return true;
    }

    // Once it holds its lock, the files the running program has mapped; then stops it.
    QString MappedFiles(QProcess &process)
    {
        // A timeout is recorded without leaving the function, so the process is still stopped
        // below.
        EXPECT_TRUE(Machine.WaitForLock(true));
        // Has to be read before the signal is sent, since the entry under /proc goes away with the
        // process.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        const QString mapped =
            maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
        ::kill(pid_t(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0);
        return mapped;
    }

    TarnwickMachine Machine;
    std::unique_ptr<XvfbDisplay> Display;
};

TEST_F(TarnwickDisplayTest, WithoutADisplayNoGraphicsLibraryIsLoaded)
{
    const auto process = Machine.Start({});
    const QString mapped = MappedFiles(*process);
    // An unreadable map comes back as an empty string, which would pass all the absence checks
    // below. A library that must be present rules that out.
    ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Core")));
    for (const char *library :
         {"tarnwick-gui.so", "libQt6Gui", "libQt6Widgets", "libX11", "libcanberra"})
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library))) << library;
}

TEST_F(TarnwickDisplayTest, WithADisplayTheTrayModuleIsLoaded)
{
    if (!UseDisplay())
        GTEST_SKIP() << "Xvfb is not available";
    const auto process = Machine.Start({});
    const QString mapped = MappedFiles(*process);
    EXPECT_TRUE(mapped.contains(QStringLiteral("tarnwick-gui.so")));
    EXPECT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets")));
}

TEST_F(TarnwickDisplayTest, AMissingTrayModuleLeavesTheProgramRunningWithoutIt)
{
    if (!UseDisplay())
        GTEST_SKIP() << "Xvfb is not available";
    // The executable is copied without its tray module, so the new folder has no tarnwick-gui.so
    // beside it.
    const QString alone = Machine.Path(QStringLiteral("alone/tarnwick"));
    QDir().mkpath(Machine.Path(QStringLiteral("alone")));
    ASSERT_TRUE(QFile::copy(TarnwickMachine::Executable(), alone));
    // The last argument keeps standard error readable from the process object; otherwise it would
    // be forwarded and the message checks would find nothing.
    const auto process = Machine.StartProgram(alone, {}, true);
    const QString mapped = MappedFiles(*process);
    EXPECT_FALSE(mapped.contains(QStringLiteral("libQt6Widgets")));
    const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("running without the tray icon")))
        << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("tarnwick-gui.so"))) << qPrintable(errors);
}

} // namespace
