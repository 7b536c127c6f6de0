#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// Common ground of the objects that the class factory hands out: each belongs to the bus client
// that created it, answers only that client, and turns a failure into the D-Bus error a client
// expects. Called from C++ (not over the bus) the objects throw as usual.
class TAutomationObject : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    TAutomationObject(const QString &progId, const QString &owner, QObject *parent = nullptr);

    const QString &ProgId() const { return FProgId; }
    const QString &Owner() const { return FOwner; }

protected:
    // Runs one member: refuses other callers, and maps an error to Error.Unexpected.
    template <typename Body> auto Invoke(Body &&body) -> decltype(body());
    bool CallerIsOwner();

private:
    void ReplyError(const QString &name, const QString &text);
    void ReplyUnexpected(std::exception_ptr error);

    QString FProgId;
    QString FOwner;
};

template <typename Body> auto TAutomationObject::Invoke(Body &&body) -> decltype(body())
{
    using Result = decltype(body());
    if (!CallerIsOwner()) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        if (!calledFromDBus())
            throw;
        ReplyUnexpected(std::current_exception());
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}
