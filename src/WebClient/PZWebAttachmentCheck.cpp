#include "WebClient/PZWebAttachmentCheck.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Transfer/PZDownloadFileName.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

bool PZWebAttachmentCheck::isAttachment(const QByteArray& contentDisposition)
{
    return contentDisposition.contains("attachment");
}

std::optional<bool> PZWebAttachmentCheck::verdict(int status, const QByteArray& contentDisposition)
{
    if (status >= 300 && status < 400)
        return std::nullopt;
    // The engine had its answer already; a second one that fails says nothing about it.
    if (status < 200 || status >= 300)
        return true;
    return isAttachment(contentDisposition);
}

PZWebAttachmentCheck::PZWebAttachmentCheck(const QUrl& url, QNetworkCookieJar* cookies, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // Shared, not taken over: the jar has no parent of its own.
    m_network->setCookieJar(cookies);
    if (cookies)
        cookies->setParent(nullptr);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    // The header is all that is wanted: the answer is cut as soon as it is there.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PZWebAttachmentCheck::onMetaData);
    connect(m_reply, &QNetworkReply::finished, this, &PZWebAttachmentCheck::onFinished);
}

PZWebAttachmentCheck::~PZWebAttachmentCheck()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void PZWebAttachmentCheck::onMetaData()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    // A redirect's own header is not the attachment's: its target's answer decides.
    if (const std::optional<bool> attachment = verdict(status.toInt(), m_reply->rawHeader("Content-Disposition"))) {
        if (status.toInt() >= 400)
            PZ_LOG("the attachment check was answered %d, the download goes ahead: %@", status.toInt(),
                   PZDownloadFileName::urlForLog(m_reply->url()));
        decide(*attachment);
    }
}

void PZWebAttachmentCheck::onFinished()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<bool> attachment
        = status.isValid() ? verdict(status.toInt(), m_reply->rawHeader("Content-Disposition")) : std::nullopt;
    if (!attachment)
        PZ_LOG_ERROR("the attachment check could not tell (%@), the download goes ahead", m_reply->errorString());
    decide(attachment.value_or(true));
}

void PZWebAttachmentCheck::decide(bool attachment)
{
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    if (auto decided = std::move(m_decided))
        decided(attachment);
}
