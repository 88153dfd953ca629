#pragma once
// Turns POSIX signals (SIGTERM, SIGINT, ...) into a Qt signal on the thread
// that made the watcher. The handler only writes the signal's number into a
// pipe; a socket notifier reads it in the event loop, where anything may run.
// One watcher per process.
#include <QList>
#include <QObject>

class QSocketNotifier;

class PosixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit PosixSignalWatcher(QObject* parent = nullptr);
    ~PosixSignalWatcher() override;

    // Starts catching `signal`; false when the pipe or the handler could not be set.
    bool watch(int signal);

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_watched;
};
