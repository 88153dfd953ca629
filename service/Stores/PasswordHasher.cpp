/*
 * Turns passwords into keys with OpenSSL's PBKDF2, either directly through derive or through
 * deriveLater, which runs the same derive on the pool and queues the result back to the hasher's
 * thread.
 */
#include "service/Stores/PasswordHasher.h"

#include <openssl/evp.h>

#include <sys/resource.h>
#include <unistd.h>

PasswordHasher::PasswordHasher(QObject* parent)
    : QObject(parent)
{
    // Even on a single core two derivations can run side by side.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

PasswordHasher::~PasswordHasher()
{
    // Running tasks use `this`, so they must end before the members go.
    m_pool.waitForDone();
}

QByteArray PasswordHasher::derive(const QByteArray& password, const QByteArray& salt, int iterations, int bytes)
{
    // Left unfilled because a successful derivation writes all the bytes; a failed one returns an
    // empty array instead.
    QByteArray key(bytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), bytes, reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return {};
    return key;
}

void PasswordHasher::deriveLater(const QByteArray& password, const QByteArray& salt, int iterations, int bytes,
                                 std::function<void(const QByteArray&)> done)
{
    m_pool.start([this, password, salt, iterations, bytes, done = std::move(done)]() mutable {
        // Where cores are short, answering requests goes first; a sign-in may wait.
        static thread_local const bool lowered = ::setpriority(PRIO_PROCESS, ::gettid(), 10) == 0;
        (void)lowered;
        const QByteArray key = derive(password, salt, iterations, bytes);
        // The pool is waited for in the destructor, so the hasher is alive here.
        QMetaObject::invokeMethod(
            this, [key, done = std::move(done)] { done(key); }, Qt::QueuedConnection);
    });
}
