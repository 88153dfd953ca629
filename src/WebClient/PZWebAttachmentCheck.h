#pragma once
// Whether a response the web engine wants to download is an attachment: its
// "Content-Disposition" header holds "attachment", as written (a capital
// "Attachment" is not). The engine tells no response headers, so the check
// asks the server for the same address again, with the page's cookies, and
// reads the header before any of the body. Where no answer comes (the server
// is gone, the address answers once only), the engine's own guess stands.
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

class PZWebAttachmentCheck : public QObject {
    Q_OBJECT
public:
    static bool isAttachment(const QByteArray& contentDisposition);

    // Asks at once; `cookies` has no parent and outlives the check.
    PZWebAttachmentCheck(const QUrl& url, QNetworkCookieJar* cookies, QObject* parent = nullptr);
    ~PZWebAttachmentCheck() override;
    // Told once, on a later turn, unless the check is deleted first.
    void setDecided(std::function<void(bool attachment)> decided) { m_decided = std::move(decided); }

private:
    void decide(bool attachment);

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::function<void(bool)> m_decided;
};
