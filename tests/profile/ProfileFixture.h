/*
 * Supplies profile tests with a known XML profile in a temporary folder, and with a macro that
 * checks raised errors. WriteSample puts the sample on disk as UserProfile.xml; a test loads,
 * changes and saves it, and ReadFile returns the raw bytes for comparison. The macro catches
 * QuillonError only, so an exception of another type passes on to GoogleTest.
 */
#pragma once

#include "common/profile/UserProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A small UserProfile.xml in a temporary folder; the layout (CRLF, comment, unknown element,
// trailing newline) is what a hand-edited file looks like.
class ProfileFixture : public ::testing::Test
{
public:
    static QByteArray SampleProfile()
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "<Users>\r\n"
               "  <!-- accounts used on this machine -->\r\n"
               "  <User Sequence=\"17\" Active=\"-1\">\r\n"
               "    <UserInfo Modified=\"0\">\r\n"
               "      <OnlineIP>167880896</OnlineIP>\r\n"
               "      <OnlinePort>8080</OnlinePort>\r\n"
               "      <Domain>home.example.net</Domain>\r\n"
               "      <Answer/>\r\n"
               "      <As>\r\n"
               "        <A><Name>www</Name><TTL>3600</TTL><IPv4>-939524086</IPv4></A>\r\n"
               "        <!-- staging host -->\r\n"
               "        <Note>not a record</Note>\r\n"
               "        <A><Name>ftp</Name><TTL>600</TTL><IPv4>0</IPv4></A>\r\n"
               "      </As>\r\n"
               "      <Services><Service>4</Service><Service>9</Service></Services>\r\n"
               "    </UserInfo>\r\n"
               "    <LocalSetting>\r\n"
               "      <Host>svc.example.net</Host>\r\n"
               "      <HeartBeat>300</HeartBeat>\r\n"
               "      <AutoConnect>1</AutoConnect>\r\n"
               "    </LocalSetting>\r\n"
               "    <Extension kind=\"third-party\">kept</Extension>\r\n"
               "  </User>\r\n"
               "  <Maintenance/>\r\n"
               "  <User Sequence=\"23\" Active=\"0\">\r\n"
               "    <LocalSetting><HeartBeat/><AutoConnect>True</AutoConnect>"
               "</LocalSetting>\r\n"
               "  </User>\r\n"
               "</Users>\r\n";
    }

protected:
    QString PathOf(const QString &name) const { return FDir.filePath(name); }

    // Opened without the Text flag, so CRLF reaches the disk unchanged; a file already there is
    // overwritten. A failed open is reported but does not end the test, because the fatal ASSERT
    // macros cannot be used in a function that returns a value.
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The local QFile is flushed and closed on return, so the caller can load the path at
        // once.
        return file.fileName();
    }

    // A file that cannot be opened gives empty bytes, just like an empty file.
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString WriteSample() const
    {
        return WriteFile(QStringLiteral("UserProfile.xml"), SampleProfile());
    }

    // GoogleTest builds a new fixture object for each test, so files never carry over; the folder
    // is removed with the object.
    QTemporaryDir FDir;
};

// Runs a statement that must fail with a QuillonError whose message contains the given text.
#define EXPECT_QUILLON_ERROR(statement, text)                                                      \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no error from " #statement;                                          \
        } catch (const QuillonError &error) {                                                      \
            EXPECT_TRUE(error.message().contains(text))                                            \
                << "message: " << error.message().toStdString();                                   \
        }                                                                                          \
    } while (false)
