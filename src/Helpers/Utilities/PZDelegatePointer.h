#pragma once
// A delegate that may or may not be a QObject: held as a plain pointer, and
// forgotten once it is a QObject that has been destroyed. Reads as the
// pointer it holds (null once forgotten).
#include <QObject>
#include <QPointer>

template <typename T>
class PZDelegatePointer {
public:
    PZDelegatePointer(T* delegate = nullptr) { *this = delegate; }
    PZDelegatePointer& operator=(T* delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_isObject = m_object != nullptr;
        return *this;
    }
    T* get() const { return m_isObject && !m_object ? nullptr : m_delegate; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    T* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};
