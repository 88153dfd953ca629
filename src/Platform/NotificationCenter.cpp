/*
 * Delivers named notifications synchronously, in the order of registration. Each registration gets
 * a rising id; a post first collects the ids that match and then calls those still registered.
 * Observers are held by QPointer, so a destroyed one is skipped and its entry is swept out by a
 * later removal or post.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{
}

NotificationCenter* NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler, QObject* sender)
{
    if (!observer || !handler)
        return;
    Entry entry;
    entry.observer = observer;
    entry.name = name;
    entry.sender = sender;
    // Kept apart from the pointer, which turns null when the sender is destroyed; without the flag
    // such an entry would look like one that matches every sender.
    entry.anySender = sender == nullptr;
    entry.handler = std::move(handler);
    entry.id = m_nextId++;
    m_entries.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(QObject* observer)
{
    std::erase_if(m_entries, [observer](const Entry& e) { return e.observer.isNull() || e.observer == observer; });
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name)
{
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.observer.isNull() || (e.observer == observer && e.name == name);
    });
}

void NotificationCenter::postNotificationName(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    const Notification note{name, object, userInfo};
    // Handlers may add or remove observers: walk a snapshot of ids and look
    // each one up again before calling it.
    std::vector<quint64> ids;
    for (const Entry& e : m_entries) {
        if (e.name == name && !e.observer.isNull() && (e.anySender || (e.sender && e.sender == object)))
            ids.push_back(e.id);
    }
    // An observer added by a handler is not among these ids and first hears the next post.
    for (quint64 id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || it->observer.isNull())
            continue;
        Handler handler = it->handler;  // the entry may go away inside the call
        handler(note);
    }
    std::erase_if(m_entries, [](const Entry& e) { return e.observer.isNull(); });
}
