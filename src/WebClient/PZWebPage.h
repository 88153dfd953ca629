#pragma once
// A page of a web window or of a pop-up: the page's dialogs as application
// alerts, its file input, its console kept out of the log, and the script
// bridge given only to pages of the service's own origin.
#include <QPointer>
#include <QWebEnginePage>

class QWebChannel;

class PZWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit PZWebPage(QObject* parent = nullptr);
    ~PZWebPage() override;

    // The channel is attached for main-frame documents of `origin` only.
    void setBridge(QWebChannel* channel, const QString& origin);
    // Several files at once (web windows) or one (pop-ups).
    void setChoosesMultipleFiles(bool multiple) { m_multipleFiles = multiple; }

    static QString originOf(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    QPointer<QWebChannel> m_channel;
    QString m_origin;
    bool m_bridgeAttached = false;
    bool m_multipleFiles = true;
};
