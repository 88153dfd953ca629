#pragma once
// The Upload File window: a file chooser sheet, the chosen files checked
// against the user's upload limit, then the binder picker; "Save" slides the
// window away and hands the files and the checked binders to the transfer
// manager. Made once on the first upload request and kept for the run.
#include "Helpers/Views/PZAlertBlocks.h"
#include "SDK/CUserBoard.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class PZAgentInformation;
class PZTopicSelectionViewController;
class PZUploadFileWindow;
class PZUploadLimitWaiter;
class PZUploadRequestManager;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class PZUploadLocalWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZUploadLocalWindowController(QObject* parent = nullptr);
    ~PZUploadLocalWindowController() override;

    // Resets and shows the window, then opens the file chooser.
    void uploadFile();
    // Brings the window forward when it is visible; otherwise nothing.
    void showUploadWindowToFront();
    // Loads the window on first use.
    QWidget* window() const;

    void saveButtonClick();
    void cancleButtonClick();
    void topicNewButtonClick();
    // Slides the window away and closes it without uploading.
    void closeWithAnimation();

    const QList<QUrl>& filesArray() const { return m_filesArray; }
    PZTopicSelectionViewController* topicSelectionViewController() const { return m_topicSelectionViewController.get(); }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancleButton() const { return m_cancleButton; }
    QPushButton* topicNewButton() const { return m_topicNewButton; }
    QLineEdit* hidenTextField() const { return m_hidenTextField; }
    // Names the files last chosen and accepted.
    QLabel* chosenFilesLabel() const { return m_chosenFilesLabel; }
    // What that label says for `urls`: the one file's name, or the count and the first names.
    static QString chosenFilesText(const QList<QUrl>& urls);
    // Where the chooser opens: the folder of the files last chosen, else the home folder.
    QString chooserFolder() const;
    // The open chooser, if any.
    QFileDialog* openPanel() const { return m_openPanel; }
    // The limit alert while it is shown.
    PZAlertBlocks* limitAlert() const { return m_limitAlert; }
    // True while chosen files wait for the user's limit to be known.
    bool isWaitingForLimit() const;

    // The manager that gets the files; not owned.
    void setUploadRequestManager(PZUploadRequestManager* manager);
    // Where the limit comes from: the agent store handed in (not owned), or
    // another source. With neither, chosen files wait for a limit.
    void setAgentInformation(const PZAgentInformation* information);
    void setUserCapSource(std::function<quint64()> source);

signals:
    // After the slide of "Save": the files went to the manager.
    void didHandOver();

private:
    void loadWindow();
    void upload();
    void panelDidEnd(int result, const QList<QUrl>& urls);
    void checkChosen(const QList<QUrl>& urls, quint64 limit);
    void showLimitAlert(quint64 limit);
    void slideAwayThen(std::function<void()> then);

    std::unique_ptr<PZUploadFileWindow> m_window;
    QWidget* m_containerView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancleButton = nullptr;
    QPushButton* m_topicNewButton = nullptr;
    QLineEdit* m_hidenTextField = nullptr;
    QLabel* m_chosenFilesLabel = nullptr;
    QString m_lastFolder;
    std::unique_ptr<PZTopicSelectionViewController> m_topicSelectionViewController;
    QList<QUrl> m_filesArray;
    std::unique_ptr<PZUploadLimitWaiter> m_limitWaiter;
    QPointer<QFileDialog> m_openPanel;
    QPointer<PZAlertBlocks> m_limitAlert;
    QPointer<PZUploadRequestManager> m_manager;
    bool m_slidingAway = false;
};
