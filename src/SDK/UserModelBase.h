#pragma once
// What every model shares: a weakly held delegate, the cleanup flag and
// delivery of callbacks on a later turn of the main thread.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class RiZevadoRED;
class CUserBoard;
using CUserBoardPtr = std::shared_ptr<CUserBoard>;

class UserModelBase : public QObject {
    Q_OBJECT
public:
    ~UserModelBase() override;

    // Stops every callback at once, queued ones included, and drops the delegate.
    virtual void cleanup();
    bool isCleanedUp() const { return m_cleanedUp; }

    // True while a callback may still reach the delegate.
    bool canDeliver() const;

    // Records on the service that the user opened the binder now; no callback.
    static qint32 UpdateBoardAccessedTime(const CUserBoardPtr& board);

protected:
    explicit UserModelBase(QObject* parent = nullptr);

    // Derived constructors call this with their typed delegate. A QObject
    // delegate is watched; any other must outlive the model or clean it up.
    template <class Delegate>
    void attachDelegate(Delegate* delegate)
    {
        m_hasDelegate = delegate != nullptr;
        m_delegateObject = dynamic_cast<QObject*>(delegate);
        m_delegateIsQObject = m_delegateObject != nullptr;
    }

    // Queues `callback` for a later turn; it runs only if canDeliver() still
    // holds then. The callback must be the last thing that touches the model.
    void deliver(std::function<void()> callback);

    // The session this model belongs to, or null (no session, or cleaned up).
    RiZevadoRED* session() const;

private:
    QPointer<QObject> m_delegateObject;
    bool m_hasDelegate = false;
    bool m_delegateIsQObject = false;
    bool m_cleanedUp = false;
};
