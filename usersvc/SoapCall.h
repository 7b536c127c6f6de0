#pragma once

#include <QList>
#include <QString>

// The namespace of the service's own types (TSecuProps, EServerObject).
inline const QString ServiceTypeNs = QStringLiteral("urn:UserSoapType");

struct SoapParam
{
    QString name;
    // Namespace and local name of xsi:type; both empty when the element has none.
    QString typeNamespace;
    QString typeName;
    QString text;
    bool nil = false;
};

struct SoapCall
{
    QString operation;
    QList<SoapParam> params;

    const SoapParam *param(const QString &name) const
    {
        for (const SoapParam &p : params)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};
