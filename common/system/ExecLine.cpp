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

QString FillExecTemplate(const QString &templateText, const QString &executable)
{
    QString text = templateText;
    text.replace(QStringLiteral("@TARNWICK_DIR@"),
                 QuoteExecPath(QFileInfo(executable).absolutePath()));
    return text.replace(QStringLiteral("@TARNWICK@"), QuoteExecPath(executable));
}

QString LoadTemplate(const QString &name)
{
    QFile file(QStringLiteral(":/templates/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("Missing template %1").arg(name));
    return QString::fromUtf8(file.readAll());
}
