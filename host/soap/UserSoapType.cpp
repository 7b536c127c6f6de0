/*
 * Converts TSecuProps to and from its wire text through one table indexed by the enum's value.
 */
#include "host/soap/UserSoapType.h"

#include <array>

namespace {
// The order must follow the enum's numbering, since both conversions rely on it.
const std::array<QString, 3> SecuPropsNames = {
    QStringLiteral("spEmail"), QStringLiteral("spQuestion"), QStringLiteral("spAnswer")};
}

QString SecuPropsToText(TSecuProps value)
{
    return SecuPropsNames.at(static_cast<size_t>(value));
}

std::optional<TSecuProps> SecuPropsFromText(const QString &text)
{
    for (size_t i = 0; i < SecuPropsNames.size(); ++i) {
        if (SecuPropsNames[i] == text)
            return static_cast<TSecuProps>(i);
    }
    return std::nullopt;
}
