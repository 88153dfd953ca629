/*
 * Carries dropped files to the chosen binder. A click on the upload button copies each file, hands
 * the copy to the upload model and counts it as running. The model's success and failure callbacks
 * both end in uploadFinished, which deletes one copy and lowers the count; the button stays
 * disabled until the count is back at zero. The binder is read from the picker when the popover
 * closes, and must be known before an upload can start.
 */
#include "Transfer/PZDragFileWindowController.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/OWProgressOverlayView.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Platform/Popover.h"
#include "Platform/StringFormat.h"
#include "SDK/BoardDocumentUploadModel.h"
#include "SDK/SdkFunctions.h"
#include "Transfer/PZDragDropImageView.h"
#include "Transfer/PZTopicSelectionViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

PZDragFileWindowController::PZDragFileWindowController(const QString& temporaryFolder, QObject* parent)
    : QObject(parent)
    , m_temporaryFolder(temporaryFolder)
    , m_topicSelectionViewController(std::make_unique<PZTopicSelectionViewController>())
{
    // The window has no parent, so the destructor has to delete it; its layout, drop area and
    // buttons go with it.
    m_window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    m_window->setWindowTitle(localizedString(QStringLiteral("Upload Files")));
    auto* layout = new QVBoxLayout(m_window);
    m_dragImageView = new PZDragDropImageView(m_window);
    m_dragImageView->setMinimumSize(240, 180);
    m_dragImageView->setText(localizedString(QStringLiteral("Drop files here")));
    layout->addWidget(m_dragImageView, 1);
    m_topicSelectionButton = new QPushButton(localizedString(QStringLiteral("Select a binder")), m_window);
    m_uploadFileButton = new QPushButton(localizedString(QStringLiteral("Upload")), m_window);
    layout->addWidget(m_topicSelectionButton);
    layout->addWidget(m_uploadFileButton);
    connect(m_topicSelectionButton, &QPushButton::clicked, this, &PZDragFileWindowController::topicSelectionButtonClick);
    connect(m_uploadFileButton, &QPushButton::clicked, this, &PZDragFileWindowController::uploadFileButtonClick);

    // The model reports to this object, whose callbacks use the button and drop area created
    // above.
    m_uploadModel = std::make_unique<BoardDocumentUploadModel>(this);

    m_popover = new Popover;
    m_popoverContent = new QWidget;
    auto* content = new QVBoxLayout(m_popoverContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_topicSelectionViewController->view());
    m_popover->setContentWidget(m_popoverContent);
    connect(m_popover, &Popover::didClose, this, &PZDragFileWindowController::popoverDidClose);
}

PZDragFileWindowController::~PZDragFileWindowController()
{
    // The model goes first, because its callbacks use m_copies and the widgets that are deleted
    // below.
    m_uploadModel->cleanup();
    m_uploadModel.reset();
    // The model sends nothing more: the copies of unfinished uploads go too.
    for (const QStringList& folders : std::as_const(m_copies))
        for (const QString& folder : folders)
            QDir(folder).removeRecursively();
    // The picker owns its view; the popover must not delete it.
    m_topicSelectionViewController->view()->setParent(nullptr);
    delete m_popover;
    delete m_window;
}

QList<OWProgressOverlayView*> PZDragFileWindowController::progressOverlayViews() const
{
    // Looks among the drop area's direct children, since m_progressOverlayView points only to the
    // newest overlay.
    return m_dragImageView->findChildren<OWProgressOverlayView*>(Qt::FindDirectChildrenOnly);
}

void PZDragFileWindowController::topicSelectionButtonClick()
{
    // Clears earlier checks, so that what popoverDidClose finds was checked during this opening.
    m_topicSelectionViewController->deselectAll();
    const QRect bounds = m_topicSelectionButton->rect();
    // Only the corner needs mapping to screen coordinates; the size is the same in both.
    m_popover->showRelativeTo(QRect(m_topicSelectionButton->mapToGlobal(bounds.topLeft()), bounds.size()));
}

void PZDragFileWindowController::popoverDidClose()
{
    // The picker checks binders without reporting: the one checked binder is the choice.
    const QList<CUserBoardPtr> checked = m_topicSelectionViewController->selectedBoard();
    // With no binder or several checked, the earlier choice and the button's text stay as they
    // were.
    if (checked.size() == 1)
        topicSelectionViewControllerDidSelectedBoard(m_topicSelectionViewController.get(), checked.first());
}

void PZDragFileWindowController::topicSelectionViewControllerDidSelectedBoard(PZTopicSelectionViewController* picker,
                                                                              const CUserBoardPtr& board)
{
    Q_UNUSED(picker);
    if (!board)
        return;
    m_selectedBoard = board;
    m_topicSelectionButton->setText(CUserBoardExtension::displayName(board));
    if (m_popover->isShown())
        m_popover->hidePopover();
}

void PZDragFileWindowController::uploadFileButtonClick()
{
    if (!m_selectedBoard) {
        PZAlertBlocks::showModleMessage(localizedString(QStringLiteral("please select a topic to upload")),
                                        localizedString(QStringLiteral("Error")));
        return;
    }
    const QString& tempFolder = m_temporaryFolder;
    QStringList failed;
    for (const QString& file : m_dragImageView->files()) {
        const QString name = QFileInfo(file).fileName();
        // A folder of its own: a file of the same name from an earlier drop is never sent instead.
        const QString folder = tempFolder.isEmpty() ? QString() : tempFolder + u'/' + createGUID();
        const QString destination = folder + u'/' + name;
        // Without a temporary folder the destination would be "/a.txt", at the file system's root,
        // so the empty folder is tested before anything is created or copied. A failed file is
        // noted and the loop goes on with the next.
        if (folder.isEmpty() || !QDir().mkpath(folder) || !copyFilePath(file, destination)) {
            PZ_LOG_ERROR("copy of [%@] failed", file);
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
            failed << name;
            continue;
        }
        // The file's name doubles as the upload's tag, so two files called a.txt from different
        // places share one entry holding two folders. New folders join at the end and
        // uploadFinished takes from the front.
        m_copies[name].append(folder);
        m_uploadModel->uploadDocument(destination, m_selectedBoard->getBoardId(), name);
        // Counts only files handed to the model; a failed copy brings no callback that would lower
        // the count.
        ++m_running;
        auto* overlay = new OWProgressOverlayView(m_dragImageView);
        overlay->setGeometry(m_dragImageView->rect());
        overlay->show();
        m_progressOverlayView = overlay;
        overlay->displayOperationWillTriggerAnimation();
    }
    // If every copy failed, nothing is running and no callback would enable the button again, so
    // it is left enabled.
    if (m_running > 0)
        m_uploadFileButton->setEnabled(false);
    // Reported once after the loop, so several failed copies give a single alert.
    if (!failed.isEmpty())
        showFailure(failed.join(QStringLiteral(", ")));
}

void PZDragFileWindowController::onUploadDocumentRequestProgressWithCompletedBytes(qint32 completedBytes,
                                                                                   qint32 totalBytes, const QString& tag)
{
    Q_UNUSED(tag);
    // The overlay pointer turns null if the overlay is destroyed, and a total of 0 would divide by
    // zero. The casts keep the fraction: 512 of 2048 bytes gives 0.25, where integer division
    // would give 0.
    if (m_progressOverlayView && totalBytes > 0)
        m_progressOverlayView->setProgress(double(completedBytes) / double(totalBytes));
}

void PZDragFileWindowController::uploadFinished(const QString& tag)
{
    // The upload of that name that was asked first has ended: its copy is not needed any more.
    auto copies = m_copies.find(tag);
    if (copies != m_copies.end() && !copies->isEmpty()) {
        QDir(copies->takeFirst()).removeRecursively();
        // A name leaves the hash with its last folder, so finished names do not pile up.
        if (copies->isEmpty())
            m_copies.erase(copies);
    }
    // The guard keeps the count from going below zero, which would stop the test for zero from
    // matching. With three uploads running, the third report enables the button.
    if (m_running > 0)
        --m_running;
    if (m_running == 0)
        m_uploadFileButton->setEnabled(true);
}

void PZDragFileWindowController::onUploadDocumentRequestSuccessWithTag(const QString& tag)
{
    PZ_LOG("uploaded [%@]", tag);
    uploadFinished(tag);
}

void PZDragFileWindowController::onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag)
{
    PZ_LOG_ERROR("upload of [%@] failed: %d %@", tag, code, message);
    // The copy is removed and the count lowered before the alert, so neither depends on it being
    // dismissed.
    uploadFinished(tag);
    showFailure(message);
}

// Serves both kinds of failure: the placeholder takes either the joined names of files that could
// not be copied, such as "a.txt, b.txt", or the message the model passed on.
void PZDragFileWindowController::showFailure(const QString& message)
{
    PZAlertBlocks::showModleMessage(
        StringFormat::fill(localizedString(QStringLiteral("Upload file failed, message =%@")), message),
        localizedString(QStringLiteral("Error")));
}
