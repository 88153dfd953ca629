#pragma once
// The objects made while a LiveObjects watches that are still alive, by
// class: through the hooks Qt calls as each QObject is made and destroyed
// (the ones its debugging tools use), so objects of the web engine's own
// classes are seen as well as ours. One watcher at a time.
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

// Qt's hook table (qhooks_p.h): the version, the table's size, Qt's version,
// then the callbacks as objects are added and removed.
extern quintptr qtHookData[];

class LiveObjects {
public:
    LiveObjects()
    {
        Q_ASSERT(!s_watcher);
        s_watcher = this;
        m_addBefore = qtHookData[kAddQObject];
        m_removeBefore = qtHookData[kRemoveQObject];
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[kAddQObject] = m_addBefore;
        qtHookData[kRemoveQObject] = m_removeBefore;
        s_watcher = nullptr;
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // Class name to how many of them are alive. A thread pool's workers (and
    // what lives in them) are left out: they end by themselves once idle.
    QMap<QString, int> alive() const
    {
        QMutexLocker lock(&m_mutex);
        QMap<QString, int> counts;
        for (QObject* object : m_alive)
            if (!isPoolWorker(object) && !isPoolWorker(object->thread()))
                ++counts[QString::fromLatin1(object->metaObject()->className())];
        return counts;
    }

private:
    static bool isPoolWorker(const QObject* object)
    {
        return object && qstrcmp(object->metaObject()->className(), "QThreadPoolThread") == 0;
    }

    static constexpr int kAddQObject = 3;
    static constexpr int kRemoveQObject = 4;
    using Callback = void (*)(QObject*);

    static void added(QObject* object)
    {
        LiveObjects* self = s_watcher;
        if (!self)
            return;
        {
            QMutexLocker lock(&self->m_mutex);
            self->m_alive.insert(object);
        }
        if (self->m_addBefore)
            reinterpret_cast<Callback>(self->m_addBefore)(object);
    }
    static void removed(QObject* object)
    {
        LiveObjects* self = s_watcher;
        if (!self)
            return;
        {
            QMutexLocker lock(&self->m_mutex);
            self->m_alive.remove(object);
        }
        if (self->m_removeBefore)
            reinterpret_cast<Callback>(self->m_removeBefore)(object);
    }

    static inline LiveObjects* s_watcher = nullptr;
    mutable QMutex m_mutex;
    QSet<QObject*> m_alive;
    quintptr m_addBefore = 0;
    quintptr m_removeBefore = 0;
};
