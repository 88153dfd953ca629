/*
 * Shows one screen clip or movie with a comment field, lets the user pick binders and hands
 * everything to the upload manager. m_type, set by the constructor, is 0 for a picture and 1 for a
 * movie and decides the preview, the cancel path and the upload call. The widgets are built by the
 * first window() call, so the setters make that call before touching them. The action button leads
 * from the preview page to the binder page, or to a save dialog when m_saveToLocal is set.
 * Uploading waits until the window has slid away; the player is released then and on closing.
 */
#include "Transfer/PZUploadFileWindowController.h"

#include "Capture/MediaPlayer/PZMediaPlayerView.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZMemoryGiveBack.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZChatInputView.h"
#include "Helpers/Views/PZCommentInputView.h"
#include "Helpers/Views/PZView.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZCommentHeight.h"
#include "Transfer/PZMovieDuration.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZSaveToLocal.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZUploadFileWindow.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZWindowSlide.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <utility>

namespace {
// The pages fill the upper 410 of 470 pixels. The buttons sit in the 60 below, from y 424 to 454,
// and stay in place while the pages slide.
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 470;
constexpr int kContainerHeight = 410;
constexpr int kTransitionMs = 250;
constexpr int kCommentTop = 14;

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QRect& frame)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(frame);
    return button;
}
}  // namespace

PZUploadFileWindowController::PZUploadFileWindowController(const QImage& image, QObject* parent)
    : QObject(parent)
    , m_uploadImage(image)
    , m_type(0)
{
}

PZUploadFileWindowController::PZUploadFileWindowController(const QString& videoFile, bool saveToLocal, QObject* parent)
    : QObject(parent)
    , m_uploadvideoFile(videoFile)
    , m_saveToLocal(saveToLocal)
    , m_type(1)
{
}

PZUploadFileWindowController::~PZUploadFileWindowController()
{
    // The dialog is a child of the window, so it is deleted here, before the window goes with the
    // other members.
    if (m_savePanel)
        delete m_savePanel.data();
}

QWidget* PZUploadFileWindowController::window() const
{
    // Building waits for the first use, which is why a const getter has to cast its constness
    // away.
    if (!m_window)
        const_cast<PZUploadFileWindowController*>(this)->loadWindow();
    return m_window.get();
}

void PZUploadFileWindowController::raiseIfShown()
{
    // Tests m_window directly, since window() would build a window that nobody has asked for yet.
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
}

void PZUploadFileWindowController::setUploadRequestManager(PZUploadRequestManager* manager)
{
    m_manager = manager;
}

PZUploadRequestManager* PZUploadFileWindowController::manager() const
{
    return m_manager.data();
}

// Builds both pages and the button row once. Parents come before their children, because many
// frames are taken from the parent's rect(), and the first page is chosen last, because that step
// touches the buttons and the comment field.
void PZUploadFileWindowController::loadWindow()
{
    m_window = std::make_unique<PZUploadFileWindow>();
    PZUploadFileWindow* w = m_window.get();
    w->setObjectName(QStringLiteral("PZUploadFileWindow"));
    w->setFixedSize(kWindowWidth, kWindowHeight);
    w->setWindowTitle(localizedString(QStringLiteral("Save to Binder")));
    connect(w, &PZUploadFileWindow::windowWillClose, this, &PZUploadFileWindowController::windowWillClose);

    m_containerView = new PZView(w);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->setGeometry(0, 0, kWindowWidth, kContainerHeight);

    // The preview page: the picture or the movie over the comment.
    m_previewView = new QWidget(m_containerView);
    m_previewView->setObjectName(QStringLiteral("previewView"));
    m_previewView->setGeometry(m_containerView->rect());
    m_previewView->hide();
    m_previewContainer = new PZView(m_previewView);
    m_previewContainer->setObjectName(QStringLiteral("previewContainer"));
    m_previewContainer->setGeometry(20, 20, kWindowWidth - 40, 300);
    m_previewContainer->setBackgroundColor(Qt::black);
    m_commentView = new PZCommentInputView(m_previewView);
    m_commentView->setObjectName(QStringLiteral("commentView"));
    m_commentView->setGeometry(20, 330, kWindowWidth - 40, 70);
    m_commentView->setBackgroundColor(Qt::black);
    m_commentInputView = new PZChatInputView(m_commentView);
    m_commentInputView->setObjectName(QStringLiteral("commentInputView"));
    m_commentInputView->setAcceptRichText(false);
    m_commentInputView->setFrameShape(QFrame::NoFrame);
    m_commentInputView->document()->setDocumentMargin(0);
    QFont font = m_commentInputView->font();
    font.setPixelSize(13);
    m_commentInputView->setFont(font);
    m_commentInputView->setPlaceHolder(localizedString(QStringLiteral("Add comment...")));
    // The comment view is 560 wide; 12 pixels off either side leave the 536 used here.
    m_commentInputView->setGeometry(12, kCommentTop, kWindowWidth - 64, PZCommentHeight::kOneLine);
    // Set before textChanged is connected, so that textDidChange() has a true height to compare
    // with.
    m_commentScrollViewHeight = PZCommentHeight::kOneLine;
    m_commentView->setInputScrollView(m_commentInputView);
    connect(m_commentInputView, &QTextEdit::textChanged, this, &PZUploadFileWindowController::textDidChange);

    m_imageContentView = new PZView(m_previewContainer);
    m_imageContentView->setObjectName(QStringLiteral("imageContentView"));
    m_imageContentView->setGeometry(m_previewContainer->rect());
    static_cast<PZView*>(m_imageContentView)->setBackgroundColor(Qt::black);
    m_imageView = new QLabel(m_imageContentView);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setGeometry(m_imageContentView->rect());
    m_imageView->setAlignment(Qt::AlignCenter);
    m_moviceContentView = new QWidget(m_previewContainer);
    m_moviceContentView->setObjectName(QStringLiteral("moviceContentView"));
    m_moviceContentView->setGeometry(m_previewContainer->rect());

    // Both content views cover the same area, so the one not needed for this type is hidden.
    if (m_type != 0) {
        m_imageContentView->hide();
        openMovie();
    } else {
        m_moviceContentView->hide();
        showImage(m_uploadImage);
    }

    // The binder page.
    m_topicListView = new QWidget(m_containerView);
    m_topicListView->setObjectName(QStringLiteral("topicListView"));
    m_topicListView->setGeometry(m_containerView->rect());
    m_topicListView->hide();
    m_topicSelectionViewController = std::make_unique<PZTopicSelectionViewController>();
    QWidget* picker = m_topicSelectionViewController->view();
    picker->setParent(m_topicListView);
    picker->setGeometry(m_topicListView->rect());

    const int y = kContainerHeight + 14;
    m_topicNewButton = makeButton(w, QStringLiteral("topicNewButton"), QRect(20, y, 170, 30));
    m_topicNewButton->setText(localizedString(QStringLiteral("Create a new binder")));
    m_cancleButton = makeButton(w, QStringLiteral("cancleButton"), QRect(kWindowWidth - 380, y, 110, 30));
    m_cancleButton->setText(localizedString(QStringLiteral("Cancel")));
    m_previousButton = makeButton(w, QStringLiteral("previousButton"), QRect(kWindowWidth - 260, y, 110, 30));
    m_previousButton->setText(localizedString(QStringLiteral("Previous")));
    m_actionButton = makeButton(w, QStringLiteral("actionButton"), QRect(kWindowWidth - 140, y, 120, 30));
    m_actionButton->setDefault(true);
    connect(m_topicNewButton, &QPushButton::clicked, this, &PZUploadFileWindowController::topicNewButtonClick);
    connect(m_cancleButton, &QPushButton::clicked, this, &PZUploadFileWindowController::cancleButtonClick);
    connect(m_previousButton, &QPushButton::clicked, this, &PZUploadFileWindowController::previousButtonClick);
    connect(m_actionButton, &QPushButton::clicked, this, &PZUploadFileWindowController::actionButtonClick);

    // Needs the buttons made above; without animation, as there is no earlier page to push out.
    switchToPreviewView(false);
}

void PZUploadFileWindowController::show()
{
    QWidget* w = window();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the whole frame, title bar included, on the part of the primary screen that
        // panels leave free.
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(PZUploadFileWindow::constrainFrameRect(frame).topLeft());
    }
    w->show();
    w->raise();
    w->activateWindow();
}

// Readies the same window for another clip: comment, binder choice and page all go back to the
// start. A null image empties the preview, which is how Cancel uses it.
void PZUploadFileWindowController::setUploadImage(const QImage& image)
{
    m_uploadImage = image;
    // Called for its effect: it builds the widgets that the next lines use without a check.
    window();
    m_commentInputView->clear();
    showImage(image);
    m_topicSelectionViewController->deselectAll();
    switchToPreviewView(false);
    m_commentInputView->setFocus();
    m_window->show();
}

void PZUploadFileWindowController::showImage(const QImage& image)
{
    if (image.isNull()) {
        m_imageView->clear();
        return;
    }
    // Shown whole inside the preview; the clip itself keeps its size for the upload.
    const QSize fitted = image.size().boundedTo(m_imageView->size());
    // boundedTo() keeps small clips from being enlarged. With a 560x300 label, a 100x50 clip stays
    // as it is, while one of 1120x200 is bounded to 560x200 and then scaled to 560x100 to keep its
    // shape.
    m_imageView->setPixmap(QPixmap::fromImage(image).scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PZUploadFileWindowController::setSaveToLocal(bool saveToLocal)
{
    // Only stores the choice; the action button's label follows at the next switchToPreviewView().
    m_saveToLocal = saveToLocal;
}

// Readies the window for another movie. An empty path, as passed by Cancel, resets the comment,
// the binder choice and the page.
void PZUploadFileWindowController::setUploadvideoFile(const QString& path)
{
    m_uploadvideoFile = path;
    // The mark belongs to the previous movie; copyMovieTo() sets it again after a successful copy.
    m_savedToLocal = false;
    window();
    m_commentInputView->clear();
    // The old movie must not play on behind the new one; the player itself is kept and reused by
    // openMovie() if it still exists.
    pausePlayer();
    m_topicSelectionViewController->deselectAll();
    m_commentInputView->setFocus();
    m_window->show();
    if (m_type == 1 && isFilePathExist(path))
        openMovie();
    switchToPreviewView(false);
}

void PZUploadFileWindowController::openMovie()
{
    if (!m_moviceContentView)
        return;
    // The player is made on demand, since releasePlayer() drops it whenever the window closes or
    // hands over an upload.
    if (!m_mediaPlayerView) {
        m_mediaPlayerView = new PZMediaPlayerView(m_moviceContentView);
        m_mediaPlayerView->setObjectName(QStringLiteral("mediaPlayerView"));
        m_mediaPlayerView->setGeometry(m_moviceContentView->rect());
        m_mediaPlayerView->show();
    }
    m_mediaPlayerView->openFile(QUrl::fromLocalFile(m_uploadvideoFile), 1);
}

void PZUploadFileWindowController::pausePlayer()
{
    if (m_mediaPlayerView)
        m_mediaPlayerView->pause();
}

void PZUploadFileWindowController::releasePlayer()
{
    // Its player holds the movie's decoders, threads and pictures: tens of MB
    // the program would keep while the window waits hidden for the next movie.
    if (QWidget* player = std::exchange(m_mediaPlayerView, nullptr)) {
        player->hide();
        PZMemoryGiveBack::after(player);
        player->deleteLater();
    }
}

// Makes `page` the current one, at once or by a slide. m_currentView changes before any animation
// ends, so actionButtonClick() acts on the new page straight away.
void PZUploadFileWindowController::replacePage(QWidget* page, bool fromLeft, bool animate)
{
    QWidget* old = m_currentView;
    m_currentView = page;
    const QRect bounds = m_containerView->rect();
    page->setGeometry(bounds);
    page->show();
    page->raise();
    // The first page has nothing to replace, and asking for the page already shown must not hide
    // it.
    if (!old || old == page)
        return;
    if (!animate) {
        old->hide();
        return;
    }
    // A push: the new page comes in from one side, the old one leaves by the other.
    const int shift = fromLeft ? -bounds.width() : bounds.width();
    auto* in = new QPropertyAnimation(page, "pos", page);
    in->setDuration(kTransitionMs);
    in->setStartValue(QPoint(shift, 0));
    in->setEndValue(QPoint(0, 0));
    auto* out = new QPropertyAnimation(old, "pos", old);
    out->setDuration(kTransitionMs);
    out->setStartValue(QPoint(0, 0));
    out->setEndValue(QPoint(-shift, 0));
    QPointer<QWidget> gone(old);
    connect(out, &QPropertyAnimation::finished, this, [this, gone] {
        // The user may have gone back during the 250 ms, making the old page current again; hiding
        // it then would leave the container empty.
        if (gone && gone != m_currentView)
            gone->hide();
    });
    // Puts the page at its starting place before the animation runs, so that it does not show at 0
    // first.
    page->move(shift, 0);
    in->start(QAbstractAnimation::DeleteWhenStopped);
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZUploadFileWindowController::switchToPreviewView(bool animate)
{
    replacePage(m_previewView, true, animate);
    m_topicNewButton->hide();
    m_previousButton->setEnabled(false);
    // Read on each switch, so a change by setSaveToLocal() shows here.
    m_actionButton->setText(m_saveToLocal ? localizedString(QStringLiteral("Save To Local"))
                                          : localizedString(QStringLiteral("Continue")));
    m_commentInputView->setFocus();
}

void PZUploadFileWindowController::switchToToplicListView()
{
    replacePage(m_topicListView, false, true);
    m_topicNewButton->show();
    m_previousButton->setEnabled(true);
    m_actionButton->setText(localizedString(QStringLiteral("Save")));
    // The movie is out of sight on the binder page, so it should not go on playing.
    if (m_type == 1)
        pausePlayer();
}

void PZUploadFileWindowController::previousButtonClick()
{
    switchToPreviewView(true);
}

void PZUploadFileWindowController::topicNewButtonClick()
{
    if (m_topicSelectionViewController)
        m_topicSelectionViewController->createNewTopic();
}

void PZUploadFileWindowController::actionButtonClick()
{
    // During the slide the window still exists, and a second click would start the same upload
    // twice.
    if (!m_window || m_slidingAway)
        return;
    // The page in view gives the button its meaning: on the preview it saves a copy or moves on,
    // on the binder page it uploads.
    if (m_currentView == m_previewView) {
        if (m_saveToLocal)
            saveToLocalFile();
        else
            switchToToplicListView();
        return;
    }
    // An upload needs at least one binder; the user stays on this page to choose one.
    if (m_topicSelectionViewController->selectedBoard().isEmpty()) {
        PZAlertBlocks::showSheetModalForWindow(m_window.get(),
                                               localizedString(QStringLiteral("Please select a topic you want to save!")),
                                               QString(), PZAlertBlocks::Warning, {QStringLiteral("Ok")}, {});
        return;
    }
    if (m_type == 0)
        uploadImageToBoards();
    else
        uploadNoteToBoards();
}

// Throws the content away and closes. For a movie this deletes the file itself, so the path must
// belong to the recording and not to a copy the user saved.
void PZUploadFileWindowController::cancleButtonClick()
{
    if (m_type == 1) {
        pausePlayer();
        if (!m_uploadvideoFile.isEmpty() && isFilePathExist(m_uploadvideoFile))
            QFile::remove(m_uploadvideoFile);
        // Resetting shows the window again, so the close has to come after it.
        setUploadvideoFile(QString());
    } else {
        setUploadImage(QImage());
    }
    if (m_window)
        m_window->close();
}

void PZUploadFileWindowController::textDidChange()
{
    const int height = PZCommentHeight::heightForText(m_commentInputView->toPlainText(), m_commentInputView->font(),
                                                      m_commentInputView->viewport()->width());
    // The text changes with each key but the height only when a line is added or removed, so most
    // calls end here. Clearing the comment from code also arrives here and shrinks the field back.
    if (height == m_commentScrollViewHeight)
        return;
    m_commentScrollViewHeight = height;
    m_commentInputView->resize(m_commentInputView->width(), height);
    m_commentView->update();
}

// Runs from the window's closeEvent, while the window and its children still exist. The next movie
// gets a new player from openMovie().
void PZUploadFileWindowController::windowWillClose()
{
    pausePlayer();
    releasePlayer();
}

void PZUploadFileWindowController::saveToLocalFile()
{
    // One dialog at a time; `finished` clears the pointer, so the next click can open another.
    if (m_savePanel)
        return;
    auto* panel = new QFileDialog(m_window.get());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    panel->selectFile(QStringLiteral("untitle.mov"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_savePanel = panel;
    connect(panel, &QFileDialog::fileSelected, this, &PZUploadFileWindowController::copyMovieTo);
    connect(panel, &QFileDialog::finished, this, [this] { m_savePanel = nullptr; });
    // open() returns at once, so the chosen path arrives later through fileSelected in
    // copyMovieTo().
    panel->open();
}

void PZUploadFileWindowController::copyMovieTo(const QString& path)
{
    if (path.isEmpty() || m_uploadvideoFile.isEmpty())
        return;
    QString error;
    if (!PZSaveToLocal::copy(m_uploadvideoFile, path, &error)) {
        PZ_LOG_ERROR("can't save to [%@]: %@", path, error);
        PZAlertBlocks::showSheetModalForWindow(m_window.get(), PZSaveToLocal::failureMessage(path),
                                               PZSaveToLocal::failureDetail(error), PZAlertBlocks::Warning,
                                               {localizedString(QStringLiteral("OK"))}, {});
        return;
    }
    // Set only after a copy that succeeded; a failed one returns above and leaves the movie in
    // place for another try.
    m_savedToLocal = true;
    PZRevealInFolder::reveal(path);
}

// Slides the window off and then runs `upload`, releases the player and emits didHandOver, in that
// order, as the upload still reads the comment field and the movie path.
void PZUploadFileWindowController::slideAwayThen(std::function<void()> upload)
{
    m_slidingAway = true;
    QPointer<PZUploadFileWindowController> self(this);
    PZWindowSlide::slideAway(m_window.get(), this, [self, upload = std::move(upload)] {
        // The controller may be destroyed during the slide. `upload` holds a bare `this`, so this
        // test has to come before the call.
        if (!self)
            return;
        self->m_slidingAway = false;
        upload();
        self->releasePlayer();
        emit self->didHandOver();
    });
}

void PZUploadFileWindowController::uploadImageToBoards()
{
    // The binders are fixed at the click and copied into the callback. The picture, the comment
    // and the manager are read only after the slide, hence the checks there.
    const QList<CUserBoardPtr> boards = m_topicSelectionViewController->selectedBoard();
    slideAwayThen([this, boards] {
        PZUploadRequestManager* transfers = manager();
        if (!transfers || m_uploadImage.isNull() || m_imageView->pixmap().isNull())
            return;
        transfers->uploadImage(m_uploadImage, m_commentInputView->toPlainText(), boards);
    });
}

void PZUploadFileWindowController::uploadNoteToBoards()
{
    const QList<CUserBoardPtr> boards = m_topicSelectionViewController->selectedBoard();
    slideAwayThen([this, boards] {
        PZUploadRequestManager* transfers = manager();
        // The manager may have gone or the path been emptied during the slide; nothing is sent
        // then.
        if (!transfers || m_uploadvideoFile.isEmpty())
            return;
        // Read from the file: a player that has not loaded the movie yet reports 0.
        const quint64 duration = PZMovieDuration::wholeSecondsOfFile(m_uploadvideoFile);
        transfers->uploadMedia(m_uploadvideoFile, m_commentInputView->toPlainText(), duration, boards);
    });
}
