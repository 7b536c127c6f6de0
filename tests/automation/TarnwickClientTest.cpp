#include "client/TTarnwickConnection.h"
#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"
#include "tests/automation/AutomationFixture.h"
#include "tests/automation/Waiting.h"

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const QString ConnectionName = QStringLiteral("tarnwick-client-test");

// The typed client against the host of the fixture. The host's objects live on the test's
// thread, so the client runs on a thread of its own, and the host stops answering for real
// whenever the test's thread stops processing events.
class TarnwickClientTest : public AutomationTest
{
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        FBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName));
        ASSERT_TRUE(FBus->isConnected());
    }

    void TearDown() override
    {
        FBus.reset();
        QDBusConnection::disconnectFromBus(ConnectionName);
        AutomationTest::TearDown();
    }

    // Runs work on the client's thread while the host answers.
    void OnClientThread(const std::function<void()> &work)
    {
        std::atomic<bool> done = false;
        std::thread client([&] {
            try {
                work();
            } catch (const QuillonError &error) {
                ADD_FAILURE() << error.message().toStdString();
            }
            done = true;
        });
        const bool finished = WaitFor([&] { return done.load(); }, 120000);
        client.join();
        ASSERT_TRUE(finished);
    }

    std::unique_ptr<QDBusConnection> FBus;
};

TEST_F(TarnwickClientTest, TypedCallsReachTheHostsObjects)
{
    WriteUsers({});
    QString key;
    AddAccount(QStringLiteral("home.quillon.test"), &key);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    OnClientThread([&] {
        TUserManagerConn manager(*FBus);
        TSvcInvokerConn invoker(*FBus);
        EXPECT_NO_THROW(invoker.RegServer());
        EXPECT_EQ(manager.UserState(), TarnwickDBus::usNoUser);
        EXPECT_TRUE(manager.Online());
        EXPECT_NO_THROW(manager.ChangeUser(key));
        EXPECT_NE(manager.UserState(), TarnwickDBus::usNoUser);
        EXPECT_TRUE(manager.LoadUser(false).contains(QLatin1String("home.quillon.test")));
        manager.SetAnswer(QStringLiteral("Rex"));
        EXPECT_EQ(manager.Answer(), QLatin1String("Rex"));
        // The host's refusal arrives as its text.
        try {
            manager.ChangeUser(QStringLiteral("not a key"));
            ADD_FAILURE() << "a key the service does not know was accepted";
        } catch (const QuillonError &error) {
            EXPECT_EQ(error.message(), Text(TarnwickText::InvalidKey));
        }
    });
    EXPECT_EQ(FFactory->ObjectCount(), 0) << "the client releases its objects when it goes";
}

// A window reads the state ten times a second: a host that does not answer must cost it a state
// read's time-out, never an operation's.
TEST_F(TarnwickClientTest, StateReadsGiveUpAtTheirOwnTimeOutWhenTheHostIsBusy)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TCallTimeouts timeouts;
    timeouts.StateReadMs = 500;
    timeouts.OperationMs = 10 * 60 * 1000;
    std::unique_ptr<TUserManagerConn> manager;
    ASSERT_NO_FATAL_FAILURE(
        OnClientThread([&] { manager = std::make_unique<TUserManagerConn>(*FBus, timeouts); }));
    ASSERT_TRUE(manager);

    const struct
    {
        const char *Name;
        std::function<void()> Read;
    } reads[] = {
        {"UserState", [&] { manager->UserState(); }},
        {"Online", [&] { manager->Online(); }},
        {"Answer", [&] { manager->Answer(); }},
        {"LoadUser(local)", [&] { manager->LoadUser(false); }},
        {"LoadSetting", [&] { manager->LoadSetting(); }},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.Name);
        bool failed = false;
        QElapsedTimer elapsed;
        // The host is busy: this thread processes no events until the client returns.
        std::thread client([&] {
            elapsed.start();
            try {
                read.Read();
            } catch (const QuillonError &) {
                failed = true;
            }
        });
        client.join();
        EXPECT_TRUE(failed) << "the read got an answer from a host that was not answering";
        EXPECT_LT(elapsed.elapsed(), 60000) << "the read waited like an operation";
        // Lets the host answer what piled up.
        QCoreApplication::processEvents();
    }
    OnClientThread([&] { manager.reset(); });
}

} // namespace
