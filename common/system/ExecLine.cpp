#include "common/system/ExecLine.h"

#include "common/QuillonError.h"

#include <QFile>
#include <QFileInfo>

QString QuoteExecPath(const QString &path)
{
    QString quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'"';
    for (const QChar c : path) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

namespace {

QString FillTemplate(const QString &templateText, const QString &executable,
                     QString (*quote)(const QString &))
{
    QString text = templateText;
    text.replace(QStringLiteral("@TARNWICK_DIR@"), quote(QFileInfo(executable).absolutePath()));
    return text.replace(QStringLiteral("@TARNWICK@"), quote(executable));
}

} // namespace

QString FillExecTemplate(const QString &templateText, const QString &executable)
{
    return FillTemplate(templateText, executable, QuoteExecPath);
}

QString LoadTemplate(const QString &name)
{
    QFile file(QStringLiteral(":/templates/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("Missing template %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

QString QuoteUnitExecPath(const QString &path)
{
    QString quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'"';
    for (const QChar c : path) {
        // systemd refuses an executable name holding any of these, however it is quoted.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\'' || c == u'\\')
            throw QuillonError(QStringLiteral(
                "The program's path holds a quote, a backslash or a control character, which a "
                "systemd unit cannot run"));
        // Specifiers are expanded everywhere; variables never in the executable's own path, so
        // a "$" stays single there (doubled, it would name another file).
        if (c == u'%')
            quoted += c;
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString FillUnitTemplate(const QString &templateText, const QString &executable)
{
    return FillTemplate(templateText, executable, QuoteUnitExecPath);
}

QString QuoteDesktopExecPath(const QString &path)
{
    QString quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'"';
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw QuillonError(QStringLiteral(
                "The program's path holds a control character, which a desktop entry cannot run"));
        // Values are unescaped as strings before Exec= is split into words, so the backslash
        // that protects a reserved character is itself written doubled.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QStringLiteral("\\\\");
        if (c == u'\\')
            quoted += QStringLiteral("\\\\");
        else
            quoted += c;
        if (c == u'%')
            quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString FillDesktopTemplate(const QString &templateText, const QString &executable)
{
    return FillTemplate(templateText, executable, QuoteDesktopExecPath);
}
