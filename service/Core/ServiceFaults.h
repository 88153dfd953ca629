#pragma once
// Faults the test driver arms for the next request of an operation.
#include <QHash>
#include <QString>

#include <optional>

class ServiceFaults {
public:
    struct Fault {
        enum class Kind { Fail,
                          Delay,
                          Hold } kind
            = Kind::Fail;
        qint32 code = 0;
        QString message;
        int delayMs = 0;
    };

    void arm(const QString& op, const Fault& fault) { m_next.insert(op, fault); }
    // The fault for this request, once.
    std::optional<Fault> take(const QString& op)
    {
        auto it = m_next.find(op);
        if (it == m_next.end())
            return std::nullopt;
        Fault f = *it;
        m_next.erase(it);
        return f;
    }
    // Every request of `op` answered `delayMs` later, until paced at 0 (a slow
    // service, page after page).
    void pace(const QString& op, int delayMs)
    {
        if (delayMs > 0)
            m_pace.insert(op, delayMs);
        else
            m_pace.remove(op);
    }
    int paceOf(const QString& op) const { return m_pace.value(op, 0); }
    void clear()
    {
        m_next.clear();
        m_pace.clear();
    }

private:
    QHash<QString, Fault> m_next;
    QHash<QString, int> m_pace;
};
