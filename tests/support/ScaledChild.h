#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// Runs one test of this program again in a child at a screen scale factor: Qt reads the factor
// only when the application starts. `variable` tells the child's test which scale it runs at;
// `filter` must select exactly one test, which must pass.
inline void RunOneTestAtScale(const char *filter, const char *variable, const char *scale,
                              int limitMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    env.insert(QString::fromLatin1(variable), QString::fromLatin1(scale));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    ASSERT_TRUE(child.waitForFinished(limitMs)) << scale;
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << scale << "\n" << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << scale << "\n" << output.constData();
}
