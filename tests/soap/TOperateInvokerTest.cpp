// The proxy's own rules: which urls it accepts, the endpoint it builds, how it reports a
// failure, and that proxies on different threads share nothing.
#include "host/soap/TOperateInvoker.h"
#include "common/QuillonError.h"
#include "host/soap/UserSoapFace.h"
#include "tests/soap/SoapTestSupport.h"
#include "tests/soap/support/LoopbackSoap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
TEST(CreateUserOperation, AcceptsOnlyHttpAndHttpsUrls)
{
    const struct
    {
        const char *url;
        bool valid;
    } cases[] = {
        {"http://127.0.0.1:8080/services/UserSoapSvc.dll/soap/IUserOperation", true},
        {"https://svc.example/services/UserSoapSvc.dll/soap/IUserOperation", true},
        {"HTTP://svc.example/x", true},
        {"ftp://svc.example/x", false},
        {"file:///etc/passwd", false},
        {"svc.example/x", false},
        {"", false},
        {"http://svc example/x", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        if (c.valid) {
            EXPECT_NE(CreateUserOperation(QString::fromLatin1(c.url)), nullptr);
            continue;
        }
        try {
            CreateUserOperation(QString::fromLatin1(c.url));
            // ADD_FAILURE does not return, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const QuillonError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid url"));
        }
    }
}

TEST(UserServiceUrl, PutsTheHostUnchangedIntoTheEndpoint)
{
    const struct
    {
        const char *host;
        const char *url;
    } cases[] = {
        {"svc.example", "http://svc.example/services/UserSoapSvc.dll/soap/IUserOperation"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/services/UserSoapSvc.dll/soap/IUserOperation"},
        {"https://svc.example", "https://svc.example/services/UserSoapSvc.dll/soap/IUserOperation"},
        {"HTTPS://svc.example:8443/",
         "https://svc.example:8443/services/UserSoapSvc.dll/soap/IUserOperation"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserServiceUrl(QString::fromLatin1(c.host)), QString::fromLatin1(c.url))
            << c.host;
}

TEST(RaiseServiceError, RecordsWithThePrefixOnlyWhenAskedAndAlwaysRaisesTheMessageAlone)
{
    // The recorded prefix is string 528, so the table must be installed before the error is
    // raised.
    InstallServiceStrings();
    for (const bool prefixed : {true, false}) {
        // The marker tells a hook that was not called from one called with an empty text.
        QString recorded = QStringLiteral("untouched");
        TInvokerHooks hooks;
        hooks.SetServiceError = [&](const QString &text) { recorded = text; };
        const TOperateInvoker invoker(QStringLiteral("http://127.0.0.1:1/x"), hooks);
        try {
            invoker.RaiseServiceError(QStringLiteral("Account is locked"), prefixed);
        } catch (const QuillonError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Account is locked"));
        }
        EXPECT_EQ(recorded, prefixed ? QStringLiteral("Quillon WebService : \rAccount is locked")
                                     : QStringLiteral("untouched"));
    }
}

// Covers both paths on which a hook could be called: a call that succeeds and one that ends in a
// fault. Calling an empty std::function throws bad_function_call, so the proxy has to do without
// the missing hooks.
TEST(TOperateInvoker, WorksWithoutHooks)
{
    ClearProxyEnvironment();
    LoopbackHttpServer server([](const LoopbackHttpRequest &) { return soapInt("LogIn", 3); });
    const auto proxy = CreateUserOperation(UserServiceUrl(server.hostAndPort()));
    EXPECT_EQ(proxy->LogIn(QString(), 0, 0), 3);
    server.setHandler([](const LoopbackHttpRequest &) { return soapFault("nope"); });
    EXPECT_THROW(proxy->LogOut(3, 0), QuillonError);
}

// Each thread owns its proxy; the HTTP client keeps no state between calls or threads.
TEST(TOperateInvoker, ProxiesOnSeveralThreadsShareNothing)
{
    ClearProxyEnvironment();
    // The service echoes RanNum, so each caller can tell its own reply from that of another
    // thread.
    LoopbackHttpServer server([](const LoopbackHttpRequest &request) {
        const LoopbackSoapCall call = parseSoapCall(request.body);
        return soapInt(call.operation, call.param(QStringLiteral("RanNum")).toInt());
    });
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it while the threads run. Thread 2 sends
        // 200 to 209, and no two threads share a number.
        threads.emplace_back([&, t] {
            std::atomic<int> phases = 0;
            TInvokerHooks hooks;
            hooks.NotifyCallState = [&](int) { ++phases; };
            const auto proxy =
                CreateUserOperation(UserServiceUrl(server.hostAndPort()), hooks, ShortTimeouts());
            for (int i = 0; i < 10; ++i) {
                if (proxy->LogIn(QStringLiteral("k"), 0, t * 100 + i) != t * 100 + i)
                    ++wrong;
            }
            // Ten calls that succeed report two phases each, which makes 20. A different count
            // would mean a lost phase or one from another thread's proxy.
            if (phases != 20)
                ++wrong;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Mismatches are counted in the threads and checked after the joins, when the count is final.
    EXPECT_EQ(wrong, 0);
    // Three threads with ten calls each: no request was lost or sent twice.
    EXPECT_EQ(server.requests().size(), 30);
}

// The heartbeat worker uses the proxy that the main thread created.
TEST(TOperateInvoker, ProxyMayBeCalledFromAnotherThreadInTurn)
{
    ClearProxyEnvironment();
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest &) { return soapResult("NotifyOnline"); });
    // A plain list is enough, since the two calls do not overlap: the first ends before the worker
    // starts, and the join comes before the list is read.
    QList<int> phases;
    TInvokerHooks hooks;
    hooks.NotifyCallState = [&](int phase) { phases.append(phase); };
    const auto proxy = CreateUserOperation(UserServiceUrl(server.hostAndPort()), hooks);
    proxy->NotifyOnline(1, 2, 3, 4);
    std::thread worker([&] { proxy->NotifyOnline(1, 2, 3, 4); });
    worker.join();
    // Each successful call adds 0 and then 1, whichever thread makes it.
    EXPECT_EQ(phases, QList<int>({0, 1, 0, 1}));
}
} // namespace
