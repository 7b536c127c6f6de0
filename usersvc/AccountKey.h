#pragma once

#include <QString>

// The account key "<sequence>-<secret>"; the secret is upper-case letters and digits.
class AccountKey
{
public:
    static constexpr int SecretLength = 20;
    static constexpr int MinSecretLength = 16;

    // A fresh secret from the system's cryptographic random source.
    static QString generateSecret();
    static QString format(qint64 sequence, const QString &secret);
    // False when the text is not of the key's form; the outputs are then untouched.
    static bool parse(const QString &key, qint64 *sequence, QString *secret);
    // Comparison whose time does not depend on where the texts first differ.
    static bool equalConstantTime(const QString &a, const QString &b);
};
