#pragma once
// The user's upload limit is read from the service after sign-in; until it
// has arrived it is 0, which must never be taken as the limit. This hands
// the limit on once it is known, waiting for it when it is not yet.
#include <QObject>
#include <QTimer>

#include <functional>

class PZAgentInformation;

class PZUploadLimitWaiter : public QObject {
    Q_OBJECT
public:
    using Source = std::function<quint64()>;
    // The limit `source` tells; without one it is never known.
    explicit PZUploadLimitWaiter(Source source, QObject* parent = nullptr);
    // The limit kept in `information` (not owned), which must outlive it.
    explicit PZUploadLimitWaiter(const PZAgentInformation* information, QObject* parent = nullptr);

    // Runs `then` with the limit: at once when it is known, else when it
    // arrives. A later call replaces a waiting one.
    void whenKnown(std::function<void(quint64)> then);
    void cancel();
    bool isWaiting() const { return bool(m_then); }

    static constexpr int kPollMs = 200;

private:
    void check();

    Source m_source;
    std::function<void(quint64)> m_then;
    QTimer m_poll;
};
