#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// Common ground of the objects that the class factory hands out: each belongs to the bus client
// that created it. Called from C++ the objects throw as usual; called over the bus (through
// TObjectRouter) a failure is kept for the router, which answers with the D-Bus error, so no
// exception has to cross Qt's own frames.
class TAutomationObject : public QObject
{
    Q_OBJECT
public:
    TAutomationObject(const QString &progId, const QString &owner, QObject *parent = nullptr);

    const QString &ProgId() const { return FProgId; }
    const QString &Owner() const { return FOwner; }

    // Marks the members run while it lives as called over the bus.
    class TRoutedCall
    {
    public:
        explicit TRoutedCall(TAutomationObject &object) : FObject(object)
        {
            FObject.FRouted = true;
        }
        ~TRoutedCall() { FObject.FRouted = false; }
        TRoutedCall(const TRoutedCall &) = delete;
        TRoutedCall &operator=(const TRoutedCall &) = delete;

    private:
        TAutomationObject &FObject;
    };

    // The message of the failure of the last routed member, if it failed; forgets it.
    bool TakeRoutedError(QString &text);

protected:
    // Runs one member; over the bus a failure is kept instead of thrown.
    template <typename Body> auto Invoke(Body &&body) -> decltype(body());

private:
    QString FProgId;
    QString FOwner;
    bool FRouted = false;
    std::exception_ptr FRoutedError;
};

template <typename Body> auto TAutomationObject::Invoke(Body &&body) -> decltype(body())
{
    using Result = decltype(body());
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        if (!FRouted)
            throw;
        FRoutedError = std::current_exception();
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}
