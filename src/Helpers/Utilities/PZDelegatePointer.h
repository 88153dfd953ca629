#pragma once
// A delegate that may or may not be a QObject: held as a plain pointer, and
// forgotten once it is a QObject that has been destroyed.
#include <QObject>
#include <QPointer>

template <typename T>
class PZDelegatePointer {
public:
    PZDelegatePointer& operator=(T* delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_isObject = m_object != nullptr;
        return *this;
    }
    T* get() const { return m_isObject && !m_object ? nullptr : m_delegate; }

private:
    T* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};
