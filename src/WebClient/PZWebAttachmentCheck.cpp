#include "WebClient/PZWebAttachmentCheck.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

bool PZWebAttachmentCheck::isAttachment(const QByteArray& contentDisposition)
{
    return contentDisposition.contains("attachment");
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
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
            || m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            return;
        decide(isAttachment(m_reply->rawHeader("Content-Disposition")));
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (!answered)
            PZ_LOG_ERROR("the attachment check had no answer: %@", m_reply->errorString());
        decide(answered ? isAttachment(m_reply->rawHeader("Content-Disposition")) : true);
    });
}

PZWebAttachmentCheck::~PZWebAttachmentCheck()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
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
