#pragma once
// The small floating window of one transfer: what goes where (a binder's
// cover, a chat's member pictures or a given picture), a title line, a bar,
// Cancel, and after a failed upload "Try again" and "Save To Local". The task
// that creates it is its delegate; the manager places, fades and moves it.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SDK/CUserBoard.h"
#include "Transfer/PZUploadProgressWindowControllerDelegate.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class PZButton;
class PZCoverImageView;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class UWGroupChatPicView;

class PZUploadProgressWindowController : public QObject {
    Q_OBJECT
public:
    PZUploadProgressWindowController(const QList<CUserBoardPtr>& boards, const QString& title);
    PZUploadProgressWindowController(const QImage& coverImage, const QString& title);
    ~PZUploadProgressWindowController() override;

    // Loads the window on first use.
    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    // A moving bar without a value, or a still one from 0 to 1.
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const;
    // Bar shown and buttons hidden while transferring; the reverse after a failure.
    void showFailedButtons(bool failed);
    // Why a transfer failed, in place of the bar (two lines at most); empty hides it.
    void setFailureMessage(const QString& message);
    QString failureMessage() const { return m_failureMessage; }

    QList<CUserBoardPtr> boardArray() const { return m_boards; }
    QImage coverImage() const { return m_coverImage; }

    void setDelegate(PZUploadProgressWindowControllerDelegate* delegate) { m_delegate = delegate; }
    PZUploadProgressWindowControllerDelegate* delegate() const { return m_delegate; }

    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* failureTextField() const { return m_failureTextField; }
    QLabel* imageView() const { return m_imageView; }
    PZCoverImageView* boardCoverView() const { return m_boardCoverView; }
    UWGroupChatPicView* groupChatPicView() const { return m_groupChatPicView; }
    QPushButton* cancleButton() const { return m_cancleButton; }
    PZButton* tryAgainButton() const { return m_tryAgainButton; }
    PZButton* saveLocolButton() const { return m_saveLocolButton; }

    void cancleButtonClick();
    void tryAgainButtonClick();
    void saveLocolButtonClick();

    static constexpr int kWidth = 340;
    static constexpr int kHeight = 84;

private:
    void loadWindow();
    void showPicture();
    void updateBar();

    QList<CUserBoardPtr> m_boards;
    QImage m_coverImage;
    QString m_title;
    double m_progress = 0;
    PZDelegatePointer<PZUploadProgressWindowControllerDelegate> m_delegate;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_imageView = nullptr;
    PZCoverImageView* m_boardCoverView = nullptr;
    UWGroupChatPicView* m_groupChatPicView = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_titleTextField = nullptr;
    QLabel* m_failureTextField = nullptr;
    QString m_failureMessage;
    bool m_failed = false;
    QPushButton* m_cancleButton = nullptr;
    PZButton* m_tryAgainButton = nullptr;
    PZButton* m_saveLocolButton = nullptr;
    QLabel* m_logoImageView = nullptr;
    bool m_cancelling = false;
};
