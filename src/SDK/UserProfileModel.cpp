/*
 * Reads the profile held by the session and turns requests for the upload cap, the web token and
 * logout into delegate callbacks. Getters answer at once, while the cap and token requests return
 * a code and report their outcome later through deliver(). When the session is missing, a request
 * both returns kInvalid and queues its failure callback; after cleanup() it only returns the code.
 * Profile changes in the session reach the delegate as userUpdated().
 */
#include "SDK/UserProfileModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

UserProfileModel::UserProfileModel(UserProfileModelDelegate* delegate)
    : m_delegate(delegate)
{
    attachDelegate(delegate);
    // The connection is made only here, so a model built without a session gets no userUpdated()
    // calls.
    if (RiZevadoRED* s = session())
        connect(s, &RiZevadoRED::profileChanged, this, [this] { deliver([this] { m_delegate->userUpdated(); }); });
}

qint32 UserProfileModel::getUserCap()
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    RiZevadoRED* s = session();
    if (!s || s->userState() != 2) {
        deliver([this] { m_delegate->onReadUserCapFailed(SdkError::kInvalid, SdkError::messageForCode(SdkError::kInvalid)); });
        return SdkError::kInvalid;
    }
    s->connection()->request(
        QStringLiteral("user.cap"), {}, [this](const SdkReply& reply) {
            if (!reply.ok()) {
                // The service's own text wins; the standard text for the code fills in when it
                // sent none.
                const QString message = reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message;
                deliver([this, code = reply.code, message] { m_delegate->onReadUserCapFailed(code, message); });
                return;
            }
            // A reply without a "cap" object gives an empty map and still counts as success.
            QVariantMap cap = reply.result.value(QLatin1String("cap")).toObject().toVariantMap();
            // Callers read the limit as a 64-bit integer, never as a double.
            const auto limit = cap.constFind(QStringLiteral("client_max_body_size"));
            // JSON numbers arrive as doubles: 1048576.0 becomes the integer 1048576. A value that
            // is not a number becomes 0, and an absent key stays absent.
            if (limit != cap.constEnd())
                cap.insert(QStringLiteral("client_max_body_size"), qint64(limit->toDouble()));
            deliver([this, cap] { m_delegate->onReadUserCapSuccess(cap); });
        },
        this);
    return 0;
}

qint32 UserProfileModel::logout()
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    RiZevadoRED* s = session();
    if (!s) {
        deliver([this] { m_delegate->onUserLogoutFailed(SdkError::kInvalid, SdkError::messageForCode(SdkError::kInvalid)); });
        return SdkError::kInvalid;
    }
    // The session gets the model together with both callbacks, and its return code is passed
    // straight on.
    return s->logout(
        this,
        [this] { m_delegate->onUserLogoutSuccess(); },
        [this](qint32 code, const QString& message) { m_delegate->onUserLogoutFailed(code, message); });
}

QString UserProfileModel::getName() const
{
    const QString name = profileText("name");
    if (!name.isEmpty())
        return name;
    // Trimming removes the joining space when one part is empty: "Ann" with no last name joins to
    // "Ann " and comes out as "Ann".
    return QStringList{profileText("first_name"), profileText("last_name")}.join(QLatin1Char(' ')).trimmed();
}

QString UserProfileModel::getEmail() const
{
    return profileText("email");
}

QUrl UserProfileModel::getProfilePicture2x() const
{
    // Only a picture already in the cache counts; the application uses local files only.
    const QString path = profileText("picture_path");
    // Checked on the disk at each call, so a picture deleted since then gives an empty URL.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return QUrl::fromLocalFile(path);
}

void UserProfileModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
}

// Static, so it needs no model; it asks the shared instance directly and does not test whether
// that was cleaned up.
QString UserProfileModel::getCurrentUserId()
{
    RiZevadoRED* s = RiZevadoRED::sharedInstance();
    return s ? s->currentUserID() : QString();
}

QString UserProfileModel::profileText(const char* key) const
{
    RiZevadoRED* s = RiZevadoRED::sharedInstance();
    // State 0 hides the profile, so the getters built on this return empty values then.
    if (!s || s->userState() == 0)
        return {};
    return s->profile().value(QLatin1String(key)).toString();
}

qint32 UserProfileModel::getUserToken(bool flag)
{
    // The flag has no effect on the request.
    Q_UNUSED(flag);
    if (isCleanedUp())
        return SdkError::kInvalid;
    RiZevadoRED* s = session();
    if (!s || s->userState() != 2) {
        deliver([this] { m_delegate->onFetchTokenFailedWithCode(SdkError::kInvalid, SdkError::messageForCode(SdkError::kInvalid)); });
        return SdkError::kInvalid;
    }
    s->connection()->request(
        QStringLiteral("user.web_token"), {}, [this](const SdkReply& reply) {
            if (!reply.ok()) {
                const QString message = reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message;
                deliver([this, code = reply.code, message] { m_delegate->onFetchTokenFailedWithCode(code, message); });
                return;
            }
            const QString token = reply.result.value(QLatin1String("token")).toString();
            deliver([this, token] { m_delegate->onFetchTokenSuccess(token); });
        },
        this);
    return 0;
}
