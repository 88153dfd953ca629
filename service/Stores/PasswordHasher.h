#pragma once
// PBKDF2-SHA256 of passwords, at once or on threads of its own so that the
// thread answering requests never waits on it.
#include <QByteArray>
#include <QObject>
#include <QThreadPool>

#include <functional>

class PasswordHasher : public QObject {
    Q_OBJECT
public:
    explicit PasswordHasher(QObject* parent = nullptr);
    ~PasswordHasher() override;

    static QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations, int bytes);

    // Derives off this thread; `done` gets the key on the hasher's thread,
    // unless the hasher is gone by then.
    void deriveLater(const QByteArray& password, const QByteArray& salt, int iterations, int bytes,
                     std::function<void(const QByteArray&)> done);

private:
    QThreadPool m_pool;
};
