#pragma once
// A floating window onto which local files are dropped and uploaded straight
// into one binder chosen in a popover, each file with a circular progress
// overlay on the drop area. Each file is copied first into its own folder
// below the temporary folder it was given (the session's); the copy goes when
// its upload has ended, or with the window.
#include "SDK/BoardDocumentUploadModelDelegate.h"
#include "SDK/CUserBoard.h"
#include "Helpers/Views/OWProgressOverlayView.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <QPointer>

#include <memory>

class BoardDocumentUploadModel;
class Popover;
class PZDragDropImageView;
class PZTopicSelectionViewController;
class QPushButton;

class PZDragFileWindowController : public QObject, public BoardDocumentUploadModelDelegate {
    Q_OBJECT
public:
    explicit PZDragFileWindowController(const QString& temporaryFolder, QObject* parent = nullptr);
    ~PZDragFileWindowController() override;

    QWidget* window() const { return m_window; }
    QPushButton* topicSelectionButton() const { return m_topicSelectionButton; }
    QPushButton* uploadFileButton() const { return m_uploadFileButton; }
    PZDragDropImageView* dragImageView() const { return m_dragImageView; }
    Popover* popover() const { return m_popover; }
    PZTopicSelectionViewController* topicSelectionViewController() const { return m_topicSelectionViewController.get(); }
    CUserBoardPtr selectedBoard() const { return m_selectedBoard; }
    OWProgressOverlayView* progressOverlayView() const { return m_progressOverlayView; }
    QList<OWProgressOverlayView*> progressOverlayViews() const;

    void topicSelectionButtonClick();
    void uploadFileButtonClick();
    // The picker's report of the one binder the user chose.
    void topicSelectionViewControllerDidSelectedBoard(PZTopicSelectionViewController* picker, const CUserBoardPtr& board);

    // BoardDocumentUploadModelDelegate
    void onUploadDocumentRequestProgressWithCompletedBytes(qint32 completedBytes, qint32 totalBytes,
                                                           const QString& tag) override;
    void onUploadDocumentRequestSuccessWithTag(const QString& tag) override;
    void onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag) override;

private:
    void popoverDidClose();
    void showFailure(const QString& message);
    void uploadFinished(const QString& tag);

    QString m_temporaryFolder;
    QPointer<QWidget> m_window;
    QPushButton* m_topicSelectionButton = nullptr;
    QPushButton* m_uploadFileButton = nullptr;
    PZDragDropImageView* m_dragImageView = nullptr;
    Popover* m_popover = nullptr;
    QWidget* m_popoverContent = nullptr;
    std::unique_ptr<PZTopicSelectionViewController> m_topicSelectionViewController;
    CUserBoardPtr m_selectedBoard;
    std::unique_ptr<BoardDocumentUploadModel> m_uploadModel;
    QPointer<OWProgressOverlayView> m_progressOverlayView;
    int m_running = 0;
    // The copies' folders of the uploads under way, by tag (the file's name), in the order asked.
    QHash<QString, QStringList> m_copies;
};
