#pragma once
// Whether a response the web engine wants to download is an attachment: its
// "Content-Disposition" header holds "attachment", as written (a capital
// "Attachment" is not). The engine tells no response headers, so the check
// asks the server for the same address again, with the page's cookies, and
// reads the header of the final answer (redirects are followed) before any of
// its body. Only a successful answer decides: where the second answer cannot
// tell (no answer, an address that answers once, a server that checks the
// page's Referer, any other error), the download goes ahead.
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

class PZWebAttachmentCheck : public QObject {
    Q_OBJECT
public:
    static bool isAttachment(const QByteArray& contentDisposition);
    // What an answer of `status` with `contentDisposition` says: attachment or
    // not; nothing yet for a redirect (its target answers instead).
    static std::optional<bool> verdict(int status, const QByteArray& contentDisposition);

    // Asks at once; `cookies` has no parent and outlives the check.
    PZWebAttachmentCheck(const QUrl& url, QNetworkCookieJar* cookies, QObject* parent = nullptr);
    ~PZWebAttachmentCheck() override;
    // Told once, on a later turn, unless the check is deleted first.
    void setDecided(std::function<void(bool attachment)> decided) { m_decided = std::move(decided); }

private:
    void onMetaData();
    void onFinished();
    void decide(bool attachment);

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::function<void(bool)> m_decided;
};
