#pragma once
// Downloads one request into the user's Downloads folder while a sheet on the
// given window shows the file name, a bar and Cancel; the completion gets the
// saved file's path. The server's name is reduced to a plain file name, an
// existing file of that name is replaced only by a complete download, and an
// answer other than 2xx is a failure.
#include <QNetworkRequest>
#include <QObject>
#include <QDialog>
#include <QNetworkReply>
#include <QWidget>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QSaveFile;

class PZDownloadProgressWindowController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QString& filePath)>;
    static constexpr int kBarRange = 1000;

    explicit PZDownloadProgressWindowController(QObject* parent = nullptr);
    ~PZDownloadProgressWindowController() override;

    void downloadRequest(const QNetworkRequest& request, QWidget* window, Completion completion);
    void cancelButtonClick();

    QDialog* window() const { return m_window; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* messageTextField() const { return m_messageTextField; }
    QString filePath() const { return m_filePath; }
    qint64 expectedContentLength() const { return m_expectedContentLength; }
    qint64 downloadedSoFar() const { return m_downloadedSoFar; }
    bool isIndeterminate() const;
    // The bar's value as a fraction in [0, 1].
    double progressValue() const;
    bool hasFailed() const { return m_failed; }

private:
    void didReceiveResponse();
    void didReceiveData();
    void downloadDidFinish();
    void didFailWithError(const QString& description);
    void endSheet();
    void setIndeterminate(bool on);
    void stop();

    QPointer<QDialog> m_window;
    QProgressBar* m_progressIndicator = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_messageTextField = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_urlDownload;
    std::unique_ptr<QSaveFile> m_file;
    QPointer<QWidget> m_sheetWindow;
    QString m_filePath;
    qint64 m_expectedContentLength = -1;
    qint64 m_downloadedSoFar = 0;
    bool m_responded = false;
    bool m_failed = false;
    Completion m_completionBlock;
};
