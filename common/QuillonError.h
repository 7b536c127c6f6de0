#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the project: every failure carries the text shown to the user.
class QuillonError : public std::runtime_error
{
public:
    explicit QuillonError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {}
    const QString &message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
