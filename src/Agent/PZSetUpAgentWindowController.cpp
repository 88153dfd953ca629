/*
 * Builds the window in which the user switches the agent on, names the computer, sets an access
 * code and picks folders. The switch and the folder choice are written to the agent store as they
 * are clicked, while name and code go to the manager when Done is pressed. The window hands itself
 * to the manager as delegate and waits under a progress cover. The reports then either finish the
 * window or show an error and let the user try again. The folder list in memory is the master
 * copy: the table is rebuilt from it, and modifyFolder saves it.
 */
#include "Agent/PZSetUpAgentWindowController.h"

#include "Agent/PZAgentManager.h"
#include "Agent/PZSetUpAgentWindowControllerDelegate.h"
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZProgressCoverView.h"
#include "Helpers/Views/PZView.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace {
constexpr int kContentHeight = 570;
constexpr int kContentWidth = 520;
constexpr int kFolderDescriptionBottom = 55;

// A QLabel guesses by default whether its text is rich text. Forcing plain text shows messages,
// such as the manager's errors, literally instead of rendering markup in them.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString shortLoginName()
{
    // The lookup returns null for a user id without an account entry, hence the fallback to the
    // environment. The record belongs to the C library and may be overwritten by a later lookup,
    // so the name is copied out at once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}
}

// Qt::Window makes this a window of its own even when it has a parent. The store must not be null,
// because the set-up called from the body already reads the saved folders from it.
PZSetUpAgentWindowController::PZSetUpAgentWindowController(PZAgentManager* agentManager,
                                                           PZAgentInformation* agentStore, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_agentManager(agentManager)
    , m_agentStore(agentStore)
{
    awakeFromNib();
}

// The manager watches this window as a QObject, so a start under way never reports to it once gone.
PZSetUpAgentWindowController::~PZSetUpAgentWindowController() = default;

// Serves twice: as the text first shown in the name field, and as the name used when the user
// leaves that field empty.
QString PZSetUpAgentWindowController::defaultComputerName()
{
    return StringFormat::fill(localizedString(QStringLiteral("%@'s computer")), shortLoginName());
}

// Runs once, from the constructor. Widgets are created first, then the signals are connected, and
// the saved folders are restored last, since restoring needs the table and both radio buttons.
void PZSetUpAgentWindowController::awakeFromNib()
{
    setWindowTitle(localizedString(QStringLiteral("Remote Agent")));
    setFixedSize(kContentWidth, kContentHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    toolbarView = new PZView(this);
    toolbarView->setBackgroundColor(ColorPlenzo::plenzoBackgroundColorStyle3());
    auto* toolbar = new QHBoxLayout(toolbarView);
    titleTextField1 = plainLabel(toolbarView);
    titleTextField1->setText(localizedString(QStringLiteral("Set Up Remote Desktop Agent")));
    QFont titleFont = titleTextField1->font();
    titleFont.setBold(true);
    titleTextField1->setFont(titleFont);
    titleTextField2 = plainLabel(toolbarView);
    titleTextField2->setText(localizedString(QStringLiteral("( Optional )")));
    toolbar->addWidget(titleTextField1);
    toolbar->addWidget(titleTextField2);
    toolbar->addStretch();
    root->addWidget(toolbarView);

    backgroundView = new PZView(this);
    backgroundView->setBackgroundColor(Qt::white);
    auto* body = new QVBoxLayout(backgroundView);
    // The stretch factor gives this pane all the height that the title bar leaves over.
    root->addWidget(backgroundView, 1);

    descriptionTextField = plainLabel(backgroundView);
    descriptionTextField->setWordWrap(true);
    descriptionTextField->setText(localizedString(QStringLiteral(
        "Enable remote desktop agent for this computer, you can access the files from your mobile devices anywhere and anytime. "
        "Recommended adding access code for your desktop.")));
    body->addWidget(descriptionTextField);

    checkBox = new QCheckBox(localizedString(QStringLiteral("Enable remote desktop agent")), backgroundView);
    checkBox->setChecked(true);
    body->addWidget(checkBox);

    computerNameTextField = new LTTextField(backgroundView);
    computerNameTextField->setPlaceholderText(localizedString(QStringLiteral("Computer Name")));
    computerNameTextField->setText(defaultComputerName());
    body->addWidget(computerNameTextField);

    auto* codeRow = new QHBoxLayout();
    accessCodeTextField = new LTSecureTextField(backgroundView);
    accessCodeTextField->setPlaceholderText(localizedString(QStringLiteral("Access Code")));
    descriptionTextField2 = plainLabel(backgroundView);
    descriptionTextField2->setText(localizedString(QStringLiteral("(0-9, 6 digits)")));
    codeRow->addWidget(accessCodeTextField, 1);
    codeRow->addWidget(descriptionTextField2);
    body->addLayout(codeRow);

    folderTypeSelection = new QWidget(backgroundView);
    auto* choice = new QHBoxLayout(folderTypeSelection);
    choice->setContentsMargins(0, 0, 0, 0);
    allFoldersButtonCell = new QRadioButton(localizedString(QStringLiteral("All folders")), folderTypeSelection);
    specificFoldersButtonCell = new QRadioButton(localizedString(QStringLiteral("Specific folders")), folderTypeSelection);
    // An exclusive group keeps one of the two buttons checked at a time, which modifyFolder and
    // doneButtonClick rely on.
    auto* group = new QButtonGroup(folderTypeSelection);
    group->addButton(allFoldersButtonCell);
    group->addButton(specificFoldersButtonCell);
    allFoldersButtonCell->setChecked(true);
    choice->addWidget(allFoldersButtonCell);
    choice->addWidget(specificFoldersButtonCell);
    choice->addStretch();
    body->addWidget(folderTypeSelection);

    folderSelectionDescription = plainLabel(backgroundView);
    folderSelectionDescription->setWordWrap(true);
    folderSelectionDescription->setText(
        localizedString(QStringLiteral("Please select the folders that you want to share with your mobile devices.")));
    body->addWidget(folderSelectionDescription);

    pathTableView = new QTableWidget(0, 2, backgroundView);
    pathTableView->setHorizontalHeaderLabels(
        {localizedString(QStringLiteral("Display name")), localizedString(QStringLiteral("Path"))});
    pathTableView->horizontalHeader()->setStretchLastSection(true);
    pathTableView->verticalHeader()->hide();
    pathTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, as pathRemoveButtonClick removes just the first selected row.
    pathTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are read-only because an edit in the table would not find its way back into
    // foldersContentArray.
    pathTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(pathTableView, 1);

    auto* pathButtons = new QHBoxLayout();
    pathAddButton = new PZButton(localizedString(QStringLiteral("Add folder")), backgroundView);
    pathRemoveButton = new PZButton(localizedString(QStringLiteral("Remove folder")), backgroundView);
    pathButtons->addWidget(pathAddButton);
    pathButtons->addWidget(pathRemoveButton);
    pathButtons->addStretch();
    body->addLayout(pathButtons);
    // Comes to 11 pixels between the folder buttons and the error text.
    body->addSpacing(kFolderDescriptionBottom / 5);

    errorTextField = plainLabel(backgroundView);
    errorTextField->setWordWrap(true);
    errorTextField->setStyleSheet(QStringLiteral("color: #c0392b"));
    body->addWidget(errorTextField);

    auto* doneRow = new QHBoxLayout();
    doneButton = new PZButton(localizedString(QStringLiteral("Done")), backgroundView);
    doneButton->setDefault(true);
    doneButton->setAutoDefault(true);
    doneRow->addStretch();
    doneRow->addWidget(doneButton);
    body->addLayout(doneRow);

    pathRemoveButton->setEnabled(false);
    // The clicked signal follows a user's click and not setChecked(), so restoring the saved
    // choice below does not run the handlers, which would write to the store.
    connect(checkBox, &QCheckBox::clicked, this, &PZSetUpAgentWindowController::checkBoxClick);
    connect(allFoldersButtonCell, &QRadioButton::clicked, this, &PZSetUpAgentWindowController::allFoldersButtonClick);
    connect(specificFoldersButtonCell, &QRadioButton::clicked, this, &PZSetUpAgentWindowController::specificFoldersButtonClick);
    connect(pathAddButton, &QPushButton::clicked, this, &PZSetUpAgentWindowController::pathAddButtonClick);
    connect(pathRemoveButton, &QPushButton::clicked, this, &PZSetUpAgentWindowController::pathRemoveButtonClick);
    connect(doneButton, &QPushButton::clicked, this, &PZSetUpAgentWindowController::doneButtonClick);
    connect(pathTableView, &QTableWidget::itemSelectionChanged, this, &PZSetUpAgentWindowController::tableViewSelectionDidChange);
    // A default button answers Enter within a QDialog. This window is a plain QWidget, so Enter in
    // either field is connected to Done here.
    connect(computerNameTextField, &QLineEdit::returnPressed, this, &PZSetUpAgentWindowController::doneButtonClick);
    connect(accessCodeTextField, &QLineEdit::returnPressed, this, &PZSetUpAgentWindowController::doneButtonClick);

    PZAgentInformation* info = m_agentStore;
    // Saved folders mean that "Specific folders" was chosen. Without them the window keeps "All
    // folders", checked above.
    if (info->hasFolders()) {
        specificFoldersButtonCell->setChecked(true);
        foldersContentArray = info->getPreferencesFolders();
        reloadTable();
        pathTableView->clearSelection();
    }
    pathTableView->setEnabled(specificFoldersButtonCell->isChecked());
    folderTypeSelection->show();
    pathAddButton->setEnabled(false);
}

// Also serves a window that is already open: show() would leave it behind others, so it is raised
// and given the focus too.
void PZSetUpAgentWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}

// The cast finds out whether the delegate is also a QObject, whose destruction can be noticed. The
// flag is kept because a null m_delegateObject alone could mean either "destroyed" or "was not a
// QObject". A delegate of the second kind must outlive this window or be replaced by null first.
void PZSetUpAgentWindowController::setDelegate(PZSetUpAgentWindowControllerDelegate* delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsQObject = m_delegateObject != nullptr;
}

// Rebuilds all rows in list order, so that a row number is also an index into foldersContentArray;
// pathRemoveButtonClick depends on this. The table takes ownership of the new items.
void PZSetUpAgentWindowController::reloadTable()
{
    pathTableView->setRowCount(0);
    for (const QVariantMap& entry : std::as_const(foldersContentArray)) {
        const int row = pathTableView->rowCount();
        pathTableView->insertRow(row);
        pathTableView->setItem(row, 0, new QTableWidgetItem(entry.value(QStringLiteral("name")).toString()));
        pathTableView->setItem(row, 1, new QTableWidgetItem(entry.value(QStringLiteral("path")).toString()));
    }
}

void PZSetUpAgentWindowController::checkBoxClick()
{
    const bool on = checkBox->isChecked();
    computerNameTextField->setEnabled(on);
    accessCodeTextField->setEnabled(on);
    pathTableView->setEnabled(on);
    pathAddButton->setEnabled(on);
    folderTypeSelection->setEnabled(on);
    pathRemoveButton->setEnabled(false);
    // Stored inverted, since the setting says "disabled": a ticked box saves false. It is saved at
    // once, which is why doneButtonClick has nothing left to store when the box is off.
    m_agentStore->setPreferencesDisableAgent(!on);
}

void PZSetUpAgentWindowController::allFoldersButtonClick()
{
    pathTableView->setEnabled(false);
    pathAddButton->setEnabled(false);
    pathRemoveButton->setEnabled(false);
    // Empties the folder list as well, so going back to "Specific folders" starts with an empty
    // table.
    modifyFolder();
}

void PZSetUpAgentWindowController::specificFoldersButtonClick()
{
    pathTableView->setEnabled(true);
    pathAddButton->setEnabled(true);
    pathRemoveButton->setEnabled(false);
    // Directly after a switch from "All folders" the list is empty, and the call saves nothing
    // until a folder is added.
    modifyFolder();
}

// open() returns at once, so the choice arrives later through filesSelected, and the dialog
// deletes itself when closed.
void PZSetUpAgentWindowController::pathAddButtonClick()
{
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    // Several folders at once need our own dialog's views.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    // These views exist as child widgets in Qt's own dialog only, so the option above has to be
    // set before they are looked up. Directory mode by itself lets the user pick a single folder.
    for (QAbstractItemView* view : panel->findChildren<QListView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QAbstractItemView* view : panel->findChildren<QTreeView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(panel, &QFileDialog::filesSelected, this, &PZSetUpAgentWindowController::addChosenFolders);
    panel->open();
}

void PZSetUpAgentWindowController::addChosenFolders(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Removes a closing slash, which would leave fileName() empty: "/data/photos/" becomes
        // "/data/photos" and is shown as "photos".
        const QString clean = QDir::cleanPath(path);
        foldersContentArray.append({{QStringLiteral("name"), QFileInfo(clean).fileName()}, {QStringLiteral("path"), clean}});
        reloadTable();
        modifyFolder();
    }
}

void PZSetUpAgentWindowController::pathRemoveButtonClick()
{
    const QModelIndexList rows = pathTableView->selectionModel()->selectedRows();
    // Checks the row against the list before removing, so a click with nothing selected leaves the
    // list alone.
    if (!rows.isEmpty() && rows.first().row() < foldersContentArray.size()) {
        foldersContentArray.removeAt(rows.first().row());
        reloadTable();
    }
    modifyFolder();
}

void PZSetUpAgentWindowController::tableViewSelectionDidChange()
{
    // Selecting a row is what enables Remove; it goes off again when the selection is cleared.
    pathRemoveButton->setEnabled(pathTableView->selectionModel()->hasSelection());
}

void PZSetUpAgentWindowController::modifyFolder()
{
    // An empty list stands for "all folders" in the store, so it is not saved while "Specific
    // folders" is chosen. The store keeps its previous list in the meantime, even after the last
    // row has been removed.
    if (specificFoldersButtonCell->isChecked() && foldersContentArray.isEmpty())
        return;
    // Here the empty list is meant, and saving it is how sharing every folder is recorded.
    if (allFoldersButtonCell->isChecked()) {
        foldersContentArray.clear();
        reloadTable();
    }
    m_agentStore->setPreferencesFolders(foldersContentArray);
}

void PZSetUpAgentWindowController::doneButtonClick()
{
    // With the agent switched off there is nothing to start, so the window closes without calling
    // the manager.
    if (!checkBox->isChecked()) {
        finish();
        return;
    }
    // An empty list would share every folder: "Specific folders" needs one.
    if (specificFoldersButtonCell->isChecked() && foldersContentArray.isEmpty()) {
        // Repeats the hint shown above the table as the error text.
        errorTextField->setText(folderSelectionDescription->text());
        return;
    }
    errorTextField->clear();
    // Created on the first attempt and reused for later ones. The window has a fixed size, so the
    // rectangle taken here stays right.
    if (!m_progressCoverView)
        m_progressCoverView.reset(PZProgressCoverView::progressCoverViewWithFrame(rect()));
    m_progressCoverView->startAnimationForView(this);
    const QString name = computerNameTextField->text().isEmpty() ? defaultComputerName() : computerNameTextField->text();
    const QString code = accessCodeTextField->text();
    // The outcome comes back through the report methods below, which is why the cover is left
    // running here.
    m_agentManager->startAgentWithName(name, code, this);
}

// Reached from Done with the agent off, and from a successful start. The delegate is skipped if
// none is set or if it was a QObject that has since been destroyed; one that is not a QObject is
// called without such a check.
void PZSetUpAgentWindowController::finish()
{
    close();
    if (m_delegate && (!m_delegateIsQObject || !m_delegateObject.isNull()))
        m_delegate->setUpAgentWindowControllerFinished(this);
}

void PZSetUpAgentWindowController::stopCover()
{
    // The cover does not exist until Done has first got past its checks.
    if (m_progressCoverView)
        m_progressCoverView->stopAnimation();
}

bool PZSetUpAgentWindowController::respondsToAgentReport(Report report) const
{
    // Registration is included because pressing Done may fail at that step, and the message has to
    // reach the user. Stop, update and unregister reports are declined.
    return report == Report::RegisterSuccess || report == Report::RegisterFailed || report == Report::StartAgentSuccess
        || report == Report::StartAgentFailed;
}

// Leaves the cover up and the window open, since it is the start report that ends the wait.
void PZSetUpAgentWindowController::agentManagerRegisterSuccess(PZAgentManager*, const QString&)
{
    PZ_LOG_ENTRY();
}

// The window stays open with its entries, so the user can correct them and press Done again. The
// numeric code is not shown.
void PZSetUpAgentWindowController::agentManagerRegisterFailedWithMessage(PZAgentManager*, qint32, const QString& message)
{
    errorTextField->setText(message);
    stopCover();
}

void PZSetUpAgentWindowController::agentManagerStartAgentSuccess(PZAgentManager*, const QString&)
{
    PZ_LOG_ENTRY();
    finish();
    stopCover();
}

void PZSetUpAgentWindowController::agentManagerStartAgentFailedWithMessage(PZAgentManager*, qint32, const QString& message)
{
    // Handled like a failed registration; the next press of Done that passes the folder check
    // clears this text.
    errorTextField->setText(message);
    stopCover();
}
