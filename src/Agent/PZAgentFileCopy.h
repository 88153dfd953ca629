#pragma once
// Copies an opened file into a new file off the main thread, then reports on
// the thread that started it. Never overwrites; a copy cut short (failed, or
// this object destroyed first) leaves no partial file behind.
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class PZAgentFileCopy : public QObject {
    Q_OBJECT
public:
    // Takes over `sourceDescriptor`, which is closed when the copy ends.
    PZAgentFileCopy(int sourceDescriptor, const QString& destination, QObject* parent = nullptr);
    ~PZAgentFileCopy() override;

    void start();
    QString destination() const { return m_destination; }

signals:
    void finished(bool ok);

private:
    static bool copy(int source, const QString& destination, const std::atomic<bool>& cancelled);

    int m_source;
    QString m_destination;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<bool> m_watcher;
    bool m_started = false;
};
