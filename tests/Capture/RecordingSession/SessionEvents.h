/*
 * Collects a session's callbacks as short names in one list, and beside it the path and error of
 * the finish and the codes and messages of runtime errors. Callbacks write and getters copy under
 * one mutex, so a test can poll while the session calls from another thread. A test waits for a
 * name's count and then reads the details.
 */
#pragma once
// Every delegate call of a session, in order, for tests to wait on.
#include "Capture/Recording/PZCaptureScreenSessionDelegate.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

class SessionEvents : public PZCaptureScreenSessionDelegate {
public:
    QStringList events() const
    {
        QMutexLocker locker(&m_lock);
        return m_events;
    }
    // Takes the lock through events(), so it must not be called with m_lock held.
    int count(const QString& name) const { return int(events().count(name)); }
    QString finishPath() const
    {
        QMutexLocker locker(&m_lock);
        return m_finishPath;
    }
    int finishError() const
    {
        QMutexLocker locker(&m_lock);
        return m_finishError;
    }
    QList<int> errorCodes() const
    {
        QMutexLocker locker(&m_lock);
        return m_errorCodes;
    }
    QStringList errorMessages() const
    {
        QMutexLocker locker(&m_lock);
        return m_errorMessages;
    }

    void captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession*, const QString&) override { add("ready"); }
    void captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession*, const QString&) override { add("start"); }
    void captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession*, const QString&) override { add("pause"); }
    void captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession*, const QString&) override { add("resume"); }
    void captureScreenSessionDidFinishRecordingToPath(PZCaptureScreenSession*, const QString& path, unsigned error) override
    {
        QMutexLocker locker(&m_lock);
        m_finishPath = path;
        m_finishError = int(error);
        // Added under the same lock as the path and the error, so whoever sees the finish finds
        // both set. A second finish would overwrite them and leave two entries.
        m_events.append(QStringLiteral("finish"));
    }
    void captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession*, const PZCaptureError& error) override
    {
        QMutexLocker locker(&m_lock);
        m_errorCodes.append(error.code);
        m_errorMessages.append(error.message);
        m_events.append(QStringLiteral("error"));
    }
    void captureScreenSessionStartWriteError(PZCaptureScreenSession*, const PZCaptureError&) override { add("startWriteError"); }

private:
    void add(const char* name)
    {
        QMutexLocker locker(&m_lock);
        m_events.append(QString::fromLatin1(name));
    }

    mutable QMutex m_lock;
    QStringList m_events;
    QString m_finishPath;
    // Stays -1 until a finish, which keeps it apart from the 0 of a good one.
    int m_finishError = -1;
    // Same index, same error as in m_errorMessages.
    QList<int> m_errorCodes;
    QStringList m_errorMessages;
};
