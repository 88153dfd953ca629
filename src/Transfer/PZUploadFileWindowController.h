#pragma once
// The save-to-binder window shown after a clip or a recording: the picture or
// the movie with a comment, then the binder picker one page further. "Save"
// slides the window off the top of the screen and hands the work to the
// transfer manager; a recording at the size limit is copied to a local file
// instead. The owner keeps the controller and reuses it for the next clip.
#include <QFileDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PZChatInputView;
class PZCommentInputView;
class PZMediaPlayerView;
class PZTopicSelectionViewController;
class PZUploadFileWindow;
class PZUploadRequestManager;
class PZView;
class QLabel;
class QPushButton;
class QWidget;

class PZUploadFileWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZUploadFileWindowController(const QImage& image, QObject* parent = nullptr);
    PZUploadFileWindowController(const QString& videoFile, bool saveToLocal, QObject* parent = nullptr);
    ~PZUploadFileWindowController() override;

    // Centres the window (loading it on first use) and shows it.
    void show();
    void setUploadImage(const QImage& image);
    // Read when the preview page is shown: set it before the movie.
    void setSaveToLocal(bool saveToLocal);
    void setUploadvideoFile(const QString& path);
    // Loads the window on first use.
    QWidget* window() const;
    // Brings the window to the front when it is shown; a hidden window stays hidden.
    void raiseIfShown();

    // Button actions.
    void cancleButtonClick();
    void actionButtonClick();
    void previousButtonClick();
    void topicNewButtonClick();

    int type() const { return m_type; }
    bool saveToLocal() const { return m_saveToLocal; }
    QImage uploadImage() const { return m_uploadImage; }
    QString uploadvideoFile() const { return m_uploadvideoFile; }
    // Whether this movie was saved with Save To Local.
    bool savedToLocal() const { return m_savedToLocal; }

    // The parts of the window, for the callers' tests.
    QWidget* currentView() const { return m_currentView; }
    QWidget* previewView() const { return m_previewView; }
    QWidget* topicListView() const { return m_topicListView; }
    PZChatInputView* commentInputView() const { return m_commentInputView; }
    int commentScrollViewHeight() const { return m_commentScrollViewHeight; }
    QLabel* imageView() const { return m_imageView; }
    QWidget* moviceContentView() const { return m_moviceContentView; }
    PZMediaPlayerView* mediaPlayerView() const { return m_mediaPlayerView; }
    QPushButton* cancleButton() const { return m_cancleButton; }
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QPushButton* topicNewButton() const { return m_topicNewButton; }
    PZTopicSelectionViewController* topicSelectionViewController() const { return m_topicSelectionViewController.get(); }
    // The open "Save To Local" panel, if any.
    QFileDialog* savePanel() const { return m_savePanel; }
    // True from "Save" until the window has slid away and handed on its work.
    bool isSlidingAway() const { return m_slidingAway; }

    // The manager that gets the work (not owned); with none, Save sends nothing.
    void setUploadRequestManager(PZUploadRequestManager* manager);

signals:
    // After the slide: the work went to the manager (or there was none).
    void didHandOver();

private:
    void loadWindow();
    void switchToPreviewView(bool animate);
    void switchToToplicListView();
    void replacePage(QWidget* page, bool fromLeft, bool animate);
    void textDidChange();
    void windowWillClose();
    void saveToLocalFile();
    void copyMovieTo(const QString& path);
    void uploadImageToBoards();
    void uploadNoteToBoards();
    void slideAwayThen(std::function<void()> upload);
    void showImage(const QImage& image);
    void openMovie();
    void pausePlayer();
    // The preview goes with the movie it showed; the next movie makes its own.
    void releasePlayer();
    PZUploadRequestManager* manager() const;

    QImage m_uploadImage;
    QString m_uploadvideoFile;
    bool m_saveToLocal = false;
    bool m_savedToLocal = false;
    int m_type = 0;
    bool m_slidingAway = false;

    std::unique_ptr<PZUploadFileWindow> m_window;
    PZView* m_containerView = nullptr;
    QWidget* m_topicListView = nullptr;
    QWidget* m_previewView = nullptr;
    PZCommentInputView* m_commentView = nullptr;
    PZChatInputView* m_commentInputView = nullptr;
    int m_commentScrollViewHeight = 0;
    QWidget* m_imageContentView = nullptr;
    QLabel* m_imageView = nullptr;
    QWidget* m_moviceContentView = nullptr;
    PZView* m_previewContainer = nullptr;
    QPushButton* m_cancleButton = nullptr;
    QPushButton* m_actionButton = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_topicNewButton = nullptr;
    std::unique_ptr<PZTopicSelectionViewController> m_topicSelectionViewController;
    PZMediaPlayerView* m_mediaPlayerView = nullptr;
    QWidget* m_currentView = nullptr;
    QPointer<QFileDialog> m_savePanel;
    QPointer<PZUploadRequestManager> m_manager;
};
