/*
 * Owns a temporary directory that is removed with its contents when the object is destroyed. Names
 * given to the writing helpers resolve inside it.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A scratch folder with helpers to write small files and executable scripts into it.
class TempFolder
{
public:
    QString Path() const { return FDir.path(); }
    QString File(const QString &name) const { return FDir.filePath(name); }

    QString Write(const QString &name, const QByteArray &content) const
    {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(file.fileName());
        file.write(content);
        return file.fileName();
    }
    // Write has closed the file by the time it returns, so the script can be run at once.
    QString Script(const QString &name, const QByteArray &body) const
    {
        const QString path = Write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    // A missing file reads as empty, which lets a caller poll for output not yet written.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
};
