/*
 * Runs the Upload File window: a chooser sheet opens over the binder picker, and the chosen files
 * wait until the upload limit is known. Control goes from uploadFile through upload and
 * panelDidEnd to checkChosen, which either stores the files in m_filesArray or shows the limit
 * alert, whose button leads back to upload. Save slides the window away and only then gives the
 * stored files and the picker's binders to the manager. The controls are null until loadWindow has
 * run, so uploadFile asks for the window before touching them.
 */
#include "Transfer/PZUploadLocalWindowController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZUploadFileWindow.h"
#include "Transfer/PZUploadLimitWaiter.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadSizeCheck.h"
#include "Transfer/PZWindowSlide.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 520;
constexpr int kContainerHeight = 460;
// The chosen files are named in the window's top line, above the picker.
constexpr int kChosenLineHeight = 24;
constexpr int kNamesShown = 3;
}  // namespace

// The empty source makes the waiter report a limit of 0, so chosen files simply wait until one of
// the two setters puts a real source in place.
PZUploadLocalWindowController::PZUploadLocalWindowController(QObject* parent)
    : QObject(parent)
    , m_topicSelectionViewController(std::make_unique<PZTopicSelectionViewController>())
    , m_limitWaiter(std::make_unique<PZUploadLimitWaiter>(PZUploadLimitWaiter::Source()))
{
}

PZUploadLocalWindowController::~PZUploadLocalWindowController()
{
    // The chooser's finished handler uses this object's members, so the chooser is ended here
    // while they still exist. The QPointer is already null if the chooser has deleted itself.
    if (m_openPanel)
        delete m_openPanel.data();
    if (m_limitAlert)
        delete m_limitAlert.data();
}

// Loading on demand changes members from a const method, hence the cast; the controller itself
// must not be declared const.
QWidget* PZUploadLocalWindowController::window() const
{
    if (!m_window)
        const_cast<PZUploadLocalWindowController*>(this)->loadWindow();
    return m_window.get();
}

void PZUploadLocalWindowController::setUploadRequestManager(PZUploadRequestManager* manager)
{
    m_manager = manager;
}

// Replaces the whole waiter, and a selection still waiting in the old one goes with it. Set the
// source before files are chosen; the same holds for setUserCapSource.
void PZUploadLocalWindowController::setAgentInformation(const PZAgentInformation* information)
{
    m_limitWaiter = std::make_unique<PZUploadLimitWaiter>(information);
}

void PZUploadLocalWindowController::setUserCapSource(std::function<quint64()> source)
{
    m_limitWaiter = std::make_unique<PZUploadLimitWaiter>(std::move(source));
}

bool PZUploadLocalWindowController::isWaitingForLimit() const
{
    return m_limitWaiter && m_limitWaiter->isWaiting();
}

void PZUploadLocalWindowController::loadWindow()
{
    m_window = std::make_unique<PZUploadFileWindow>();
    PZUploadFileWindow* w = m_window.get();
    w->setObjectName(QStringLiteral("PZUploadLocalWindow"));
    w->setFixedSize(kWindowWidth, kWindowHeight);
    w->setWindowTitle(localizedString(QStringLiteral("Upload File")));
    connect(w, &PZUploadFileWindow::windowWillClose, this, [this] {
        // Files still waiting for the limit are dropped with the window.
        if (m_limitWaiter)
            m_limitWaiter->cancel();
    });

    // Keeps the keyboard away from the picker's search field when the window opens.
    m_hidenTextField = new QLineEdit(w);
    m_hidenTextField->setObjectName(QStringLiteral("hidenTextField"));
    // With no size the field is invisible but can still take the focus.
    m_hidenTextField->setGeometry(0, 0, 0, 0);

    m_chosenFilesLabel = new QLabel(w);
    m_chosenFilesLabel->setObjectName(QStringLiteral("chosenFilesLabel"));
    m_chosenFilesLabel->setGeometry(20, 0, kWindowWidth - 40, kChosenLineHeight);
    // File names may hold characters that look like markup; as plain text they are shown as they
    // are.
    m_chosenFilesLabel->setTextFormat(Qt::PlainText);

    m_containerView = new QWidget(w);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    // The file line takes the top 24 of the 460 pixels, which leaves 436 for the picker.
    m_containerView->setGeometry(0, kChosenLineHeight, kWindowWidth, kContainerHeight - kChosenLineHeight);
    QWidget* picker = m_topicSelectionViewController->view();
    picker->setParent(m_containerView);
    picker->setGeometry(m_containerView->rect());

    // The buttons start at 460 + 14 = 474 and end at 504, inside the window's height of 520.
    const int y = kContainerHeight + 14;
    m_topicNewButton = new QPushButton(localizedString(QStringLiteral("Create a new binder")), w);
    m_topicNewButton->setObjectName(QStringLiteral("topicNewButton"));
    m_topicNewButton->setGeometry(20, y, 170, 30);
    m_cancleButton = new QPushButton(localizedString(QStringLiteral("Cancel")), w);
    m_cancleButton->setObjectName(QStringLiteral("cancleButton"));
    m_cancleButton->setGeometry(kWindowWidth - 240, y, 100, 30);
    m_saveButton = new QPushButton(localizedString(QStringLiteral("Save")), w);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setGeometry(kWindowWidth - 120, y, 100, 30);
    m_saveButton->setDefault(true);
    connect(m_topicNewButton, &QPushButton::clicked, this, &PZUploadLocalWindowController::topicNewButtonClick);
    connect(m_cancleButton, &QPushButton::clicked, this, &PZUploadLocalWindowController::cancleButtonClick);
    connect(m_saveButton, &QPushButton::clicked, this, &PZUploadLocalWindowController::saveButtonClick);
}

void PZUploadLocalWindowController::uploadFile()
{
    PZ_LOG_ENTRY();
    QWidget* w = window();
    m_topicSelectionViewController->deselectAll();
    // Save may still be disabled from an earlier run: closing the window during the wait for the
    // limit cancels the check that would have enabled it again.
    m_saveButton->setEnabled(true);
    m_chosenFilesLabel->clear();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->show();
    w->raise();
    w->activateWindow();
    m_hidenTextField->setFocus();
    upload();
}

void PZUploadLocalWindowController::showUploadWindowToFront()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
}

void PZUploadLocalWindowController::upload()
{
    // Only one chooser at a time. This also covers the queued call from the limit alert, which may
    // arrive when a chooser is already open.
    if (m_openPanel || !m_window)
        return;
    // A new chooser replaces the earlier choice, so files still waiting for the limit must not
    // turn up behind it.
    m_limitWaiter->cancel();
    auto* panel = new QFileDialog(m_window.get());
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setWindowTitle(localizedString(QStringLiteral("Choose a file")));
    panel->setLabelText(QFileDialog::Accept, localizedString(QStringLiteral("Choose")));
    // Never the program's working folder, which means nothing to the user.
    panel->setDirectory(chooserFolder());
    panel->setWindowModality(Qt::WindowModal);
    // The panel deletes itself after closing, which is why m_openPanel is a QPointer and no code
    // here deletes a finished panel.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_openPanel = panel;
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        // Closed, though deleted only later: a new chooser may open from here on.
        m_openPanel = nullptr;
        const QList<QUrl> urls = result == QDialog::Accepted ? panel->selectedUrls() : QList<QUrl>();
        panelDidEnd(result, urls);
    });
    panel->open();
}

void PZUploadLocalWindowController::panelDidEnd(int result, const QList<QUrl>& urls)
{
    // Cancelling the chooser closes the whole upload window, not just the sheet.
    if (result != QDialog::Accepted) {
        if (m_window)
            m_window->close();
        return;
    }
    // The limit is 0 until the service has told it: wait rather than refuse everything.
    if (m_saveButton)
        m_saveButton->setEnabled(false);
    // The URLs are captured by value because the panel is gone by the time a late limit arrives.
    // When the limit is already known, checkChosen runs before this call returns, and Save is
    // enabled again at once.
    m_limitWaiter->whenKnown([this, urls](quint64 limit) { checkChosen(urls, limit); });
}

void PZUploadLocalWindowController::checkChosen(const QList<QUrl>& urls, quint64 limit)
{
    if (m_saveButton)
        m_saveButton->setEnabled(true);
    // One file over the limit turns down the whole selection; the files that would fit are not
    // kept.
    if (PZUploadSizeCheck::firstOversized(urls, limit) >= 0) {
        showLimitAlert(limit);
        return;
    }
    m_filesArray = urls;
    if (!urls.isEmpty())
        m_lastFolder = QFileInfo(urls.first().toLocalFile()).absolutePath();
    if (m_chosenFilesLabel)
        m_chosenFilesLabel->setText(chosenFilesText(urls));
}

QString PZUploadLocalWindowController::chooserFolder() const
{
    // Checked each time, because the remembered folder may have been removed or unmounted since
    // the last choice.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    return QDir::homePath();
}

// No file gives an empty text and one file gives its bare name. Five files a to e give,
// untranslated, "5 files: a, b, c, …": the count covers all of them, while the names stop at
// kNamesShown.
QString PZUploadLocalWindowController::chosenFilesText(const QList<QUrl>& urls)
{
    QStringList names;
    for (const QUrl& url : urls.mid(0, kNamesShown))
        names.append(QFileInfo(url.toLocalFile()).fileName());
    if (urls.size() <= 1)
        return names.value(0);
    QString text = StringFormat::fill(localizedString(QStringLiteral("%@ files: %@")), QString::number(urls.size()),
                                      names.join(QStringLiteral(", ")));
    if (urls.size() > kNamesShown)
        text += QStringLiteral(", \u2026");
    return text;
}

void PZUploadLocalWindowController::showLimitAlert(quint64 limit)
{
    m_limitAlert = PZAlertBlocks::showSheetModalForWindow(
        m_window.get(), PZUploadSizeCheck::limitMessage(limit), QString(), PZAlertBlocks::Informational,
        {localizedString(QStringLiteral("Ok"))}, [this](intptr_t code) {
            if (code == PZAlertBlocks::kFirstButtonReturn)
                QMetaObject::invokeMethod(this, &PZUploadLocalWindowController::upload, Qt::QueuedConnection);
        });
}

void PZUploadLocalWindowController::saveButtonClick()
{
    // A second click while the window is sliding away would hand over the same files twice.
    if (!m_window || m_slidingAway)
        return;
    if (m_topicSelectionViewController->selectedBoard().isEmpty()) {
        PZAlertBlocks::showSheetModalForWindow(m_window.get(),
                                               localizedString(QStringLiteral("Please select a topic you want to save!")),
                                               QString(), PZAlertBlocks::Warning, {QStringLiteral("Ok")}, {});
        return;
    }
    slideAwayThen([this] {
        // The binders are read again now: the list may have changed during the slide.
        if (m_manager)
            m_manager->uploadFiles(m_filesArray, m_topicSelectionViewController->selectedBoard());
        emit didHandOver();
    });
}

void PZUploadLocalWindowController::cancleButtonClick()
{
    if (m_window)
        m_window->close();
}

void PZUploadLocalWindowController::topicNewButtonClick()
{
    m_topicSelectionViewController->createNewTopic();
}

void PZUploadLocalWindowController::closeWithAnimation()
{
    // With an empty continuation the slide ends without calling the manager or emitting
    // didHandOver.
    slideAwayThen({});
}

void PZUploadLocalWindowController::slideAwayThen(std::function<void()> then)
{
    m_slidingAway = true;
    // The controller may be destroyed while the slide is running; the guarded pointer then makes
    // the completion do nothing.
    QPointer<PZUploadLocalWindowController> self(this);
    PZWindowSlide::slideAway(m_window.get(), this, [self, then = std::move(then)] {
        if (!self)
            return;
        // Reset before the continuation runs, so whoever receives didHandOver finds the controller
        // ready for another save.
        self->m_slidingAway = false;
        if (then)
            then();
    });
}
