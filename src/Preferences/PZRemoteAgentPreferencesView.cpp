/*
 * Builds the tab where this computer is linked to the remote agent, renamed, given an access code
 * or unlinked, and where its shared folders are chosen. Link, update and unlink requests go to the
 * agent manager with this view as delegate, and the matching success or failure handler later
 * restores the flags and refreshes the fields. The Link, Update and Unlink buttons live outside
 * the view, which keeps their enabled flags and emits buttonsChanged after changing them. Folder
 * choices take another path: m_folders is the working list, reloadTable shows it and foldersApply
 * writes it to the agent information. That store follows the radio buttons, so they must be set
 * before foldersApply runs.
 */
#include "Preferences/PZRemoteAgentPreferencesView.h"

#include "Agent/PZAgentManager.h"
#include "Agent/PZSetUpAgentWindowController.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Preferences/PZPreferencesRules.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Both pointers are kept as given and are already read here to fill the fields, so neither may be
// null and both must outlive the view.
PZRemoteAgentPreferencesView::PZRemoteAgentPreferencesView(PZAgentManager* manager, PZAgentInformation* information, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_information(information)
{
    agentDescription1 = new QLabel(localizedString(QStringLiteral("Remote Agent")), this);
    agentDescription2 = new QLabel(localizedString(QStringLiteral(
                                       "Enable remote desktop agent for this computer, you can access the files from your mobile devices anywhere and anytime.")),
                                   this);
    agentDescription2->setWordWrap(true);
    agentNewNameTextField = new QLineEdit(this);
    agentNewNameTextField->setPlaceholderText(localizedString(QStringLiteral("Computer name")));
    passwardTextField = new QLineEdit(this);
    passwardTextField->setEchoMode(QLineEdit::Password);
    passwardTextField->setPlaceholderText(localizedString(QStringLiteral("Access Code")));
    accessCodeTextField = new QLabel(localizedString(QStringLiteral("(0-9,6 digits)")), this);
    allFoldersButtonCell = new QRadioButton(localizedString(QStringLiteral("All folders")), this);
    specificFoldersButtonCell = new QRadioButton(localizedString(QStringLiteral("Specific folders")), this);
    // The group is exclusive: checking one radio button unchecks the other, so the rest of the
    // code can test the specific one alone.
    auto* group = new QButtonGroup(this);
    group->addButton(allFoldersButtonCell);
    group->addButton(specificFoldersButtonCell);
    folderSelectionDescription = new QLabel(
        localizedString(QStringLiteral("Please select the folders that you want to share with your mobile devices.")), this);
    folderSelectionDescription->setWordWrap(true);
    folderTableView = new QTableWidget(0, 2, this);
    folderTableView->setHorizontalHeaderLabels({localizedString(QStringLiteral("Display name")), localizedString(QStringLiteral("Path"))});
    folderTableView->horizontalHeader()->setStretchLastSection(true);
    folderTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    folderTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    folderTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    addButton = new QPushButton(localizedString(QStringLiteral("Add")), this);
    removeButton = new QPushButton(localizedString(QStringLiteral("Remove")), this);

    auto* fields = new QGridLayout;
    fields->addWidget(agentNewNameTextField, 0, 0, 1, 2);
    fields->addWidget(passwardTextField, 1, 0);
    fields->addWidget(accessCodeTextField, 1, 1);
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(addButton);
    folderButtons->addWidget(removeButton);
    folderButtons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addWidget(agentDescription1);
    column->addWidget(agentDescription2);
    column->addLayout(fields);
    column->addWidget(allFoldersButtonCell);
    column->addWidget(specificFoldersButtonCell);
    column->addWidget(folderSelectionDescription);
    column->addWidget(folderTableView, 1);
    column->addLayout(folderButtons);

    // textEdited and clicked fire on user action only. The setText and setChecked calls in this
    // class therefore neither turn Update on nor store folders.
    connect(agentNewNameTextField, &QLineEdit::textEdited, this, &PZRemoteAgentPreferencesView::textChanged);
    connect(passwardTextField, &QLineEdit::textEdited, this, &PZRemoteAgentPreferencesView::textChanged);
    connect(allFoldersButtonCell, &QRadioButton::clicked, this, &PZRemoteAgentPreferencesView::allFolderClick);
    connect(specificFoldersButtonCell, &QRadioButton::clicked, this, &PZRemoteAgentPreferencesView::specificFolderClick);
    connect(addButton, &QPushButton::clicked, this, &PZRemoteAgentPreferencesView::addButtonClick);
    connect(removeButton, &QPushButton::clicked, this, &PZRemoteAgentPreferencesView::removeSelectedFolders);
    // Remove needs both the specific mode and a selected row. The handlers still switch it off
    // themselves, because a change of mode alone does not emit this signal.
    connect(folderTableView, &QTableWidget::itemSelectionChanged, this,
            [this] { removeButton->setEnabled(specificFoldersButtonCell->isChecked() && !folderTableView->selectedItems().isEmpty()); });

    // Stored folders imply the specific mode even without the flag. The flag in turn keeps that
    // mode when it was chosen but no folder has been added yet.
    const bool specific = m_information->hasFolders() || m_information->getPreferencesSpecificFolders();
    specificFoldersButtonCell->setChecked(specific);
    allFoldersButtonCell->setChecked(!specific);
    if (specific)
        m_folders = m_information->getPreferencesFolders();
    reloadTable();
    folderTableView->setEnabled(specific);
    addButton->setEnabled(specific);
    removeButton->setEnabled(false);
    // A linked computer starts with the agent's own values, so nothing differs and Update stays
    // off. Otherwise only a default name is offered and the access code is left empty.
    if (isLinked()) {
        agentNewNameTextField->setText(m_manager->name());
        passwardTextField->setText(m_manager->passcode());
    } else {
        agentNewNameTextField->setText(PZSetUpAgentWindowController::defaultComputerName());
    }
}

bool PZRemoteAgentPreferencesView::isLinked() const
{
    return m_manager->isRegistered();
}

void PZRemoteAgentPreferencesView::tabSelected()
{
    // While an update is unanswered the manager may still hold the old values, so a difference
    // does not count until m_updatesWaiting is back at 0.
    if (isLinked())
        setUpdateEnabled(m_updatesWaiting == 0 && fieldsDifferFromTheAgent());
    emit buttonsChanged();
}

bool PZRemoteAgentPreferencesView::fieldsDifferFromTheAgent() const
{
    return PZPreferencesRules::updateEnabledOnSelect(m_manager->passcode(), m_manager->name(), passwardTextField->text(),
                                                     agentNewNameTextField->text());
}

// The one place that changes m_updateEnabled. It emits even when the value stays the same, so
// callers that also changed another flag need no signal of their own.
void PZRemoteAgentPreferencesView::setUpdateEnabled(bool on)
{
    m_updateEnabled = on;
    emit buttonsChanged();
}

void PZRemoteAgentPreferencesView::textChanged()
{
    // Before linking there are no agent values to compare with, and Link does not depend on what
    // is typed.
    if (isLinked())
        setUpdateEnabled(PZPreferencesRules::updateEnabledWhileTyping(m_manager->passcode(), m_manager->name(),
                                                                      passwardTextField->text(), agentNewNameTextField->text()));
}

void PZRemoteAgentPreferencesView::linkClick()
{
    const QString name = PZPreferencesRules::linkName(agentNewNameTextField->text(), PZSetUpAgentWindowController::defaultComputerName());
    const QString code = passwardTextField->text();
    // Turned off before the request starts, so that a handler called during the request has the
    // last word. Either start handler turns it on again.
    m_linkEnabled = false;
    emit buttonsChanged();
    m_manager->startAgentWithName(name, code, this);
}

void PZRemoteAgentPreferencesView::updateClick()
{
    // An update that keeps or sets a code runs at once; only one that would remove it has to be
    // confirmed.
    if (!PZPreferencesRules::updateRemovesTheCode(m_manager->passcode(), passwardTextField->text())) {
        runUpdate();
        return;
    }
    // Taking the protection away is asked about first.
    QPointer<PZRemoteAgentPreferencesView> self(this);
    // The answer arrives in a callback, by which time the view may be gone, hence the QPointer.
    // Cancel changes nothing and leaves Update enabled. On confirmation runUpdate reads the fields
    // afresh.
    PZAlertBlocks::showSheetModalForWindow(
        window(), localizedString(QStringLiteral("Remove the access code of this computer?")),
        localizedString(QStringLiteral("Your mobile devices will reach this computer without an access code.")), PZAlertBlocks::Warning,
        {localizedString(QStringLiteral("Remove Access Code")), localizedString(QStringLiteral("Cancel"))}, [self](intptr_t code) {
            if (self && code == PZAlertBlocks::kFirstButtonReturn)
                self->runUpdate();
        });
}

void PZRemoteAgentPreferencesView::runUpdate()
{
    // Must come before the requests: their handlers may enable Update again, and a later call here
    // would undo that.
    setUpdateEnabled(false);
    const QString code = passwardTextField->text();
    const QString name = agentNewNameTextField->text();
    // Code and name are separate requests, each sent only if it differs and each counted before it
    // is sent. With both changed the counter goes from 0 to 2; the first answer leaves 1 and
    // Update off, the second leaves 0 and the fields are compared again.
    if (code != m_manager->passcode()) {
        ++m_updatesWaiting;
        m_manager->updatePassward(code, this);
    }
    // An empty name is not sent, so clearing the field keeps the agent's present name.
    if (!name.isEmpty() && name != m_manager->name()) {
        ++m_updatesWaiting;
        m_manager->updateName(name, this);
    }
}

void PZRemoteAgentPreferencesView::unlinkClick()
{
    // Both unregister handlers set this back, so a refused unlink can be repeated.
    m_unlinkEnabled = false;
    emit buttonsChanged();
    m_manager->unregisterAgentWithDelegate(this);
}

bool PZRemoteAgentPreferencesView::respondsToAgentReport(Report report) const
{
    // True for exactly the reports that have a handler in this class. A handler for another report
    // needs its case here as well.
    switch (report) {
    case Report::StartAgentSuccess:
    case Report::StartAgentFailed:
    case Report::UpdateSuccess:
    case Report::UpdateFailed:
    case Report::UnregisterAgentSuccess:
    case Report::UnregisterAgentFailed:
        return true;
    default:
        return false;
    }
}

void PZRemoteAgentPreferencesView::agentManagerStartAgentSuccess(PZAgentManager*, const QString&)
{
    // The flags are set first because showLinked emits buttonsChanged through setUpdateEnabled,
    // and listeners read them then.
    m_linkEnabled = true;
    m_unlinkEnabled = true;
    showLinked();
}

void PZRemoteAgentPreferencesView::agentManagerStartAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
    // The typed name and code stay in place, so the user can correct them and press Link again.
    m_linkEnabled = true;
    emit buttonsChanged();
    failureSheet(QStringLiteral("start remote agent failed, message(%@)"), message);
}

void PZRemoteAgentPreferencesView::agentManagerUpdateSuccess(PZAgentManager*, const QString&)
{
    // The lower bound keeps the counter at 0 if an answer comes when none is awaited; a negative
    // count would keep Update off after later answers.
    m_updatesWaiting = std::max(0, m_updatesWaiting - 1);
    // With both sent, the other may have been refused: what still differs can be tried again.
    setUpdateEnabled(m_updatesWaiting == 0 && isLinked() && fieldsDifferFromTheAgent());
}

void PZRemoteAgentPreferencesView::agentManagerUpdateFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
    m_updatesWaiting = std::max(0, m_updatesWaiting - 1);
    // The refused value is not the agent's: the fields still differ, so Update can be tried again.
    setUpdateEnabled(m_updatesWaiting == 0 && isLinked() && fieldsDifferFromTheAgent());
    // Shown for each refused request, so when code and name are both refused the user gets two
    // sheets.
    failureSheet(QStringLiteral("update remote agent failed, message(%@)"), message);
}

void PZRemoteAgentPreferencesView::agentManagerUnregisterAgentSuccess(PZAgentManager*, const QString&)
{
    // Set before showUnlinked, which ends by emitting buttonsChanged.
    m_unlinkEnabled = true;
    showUnlinked();
}

void PZRemoteAgentPreferencesView::agentManagerUnregisterAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
    // The computer is still linked, so the fields and folders are left as they are.
    m_unlinkEnabled = true;
    emit buttonsChanged();
    failureSheet(QStringLiteral("stop remote agent failed, message(%@)"), message);
}

void PZRemoteAgentPreferencesView::failureSheet(const QString& format, const QString& message)
{
    // The format is translated with its placeholder still in it, since it is the lookup key; the
    // message goes in afterwards. A message "timeout" turns the stop text into "stop remote agent
    // failed, message(timeout)" when no translation applies.
    const QString text = localizedString(format).replace(QLatin1String("%@"), message);
    PZAlertBlocks::showSheetModalForWindow(window(), text, QString(), PZAlertBlocks::Warning, {localizedString(QStringLiteral("Ok"))}, {});
}

void PZRemoteAgentPreferencesView::showLinked()
{
    // The name is read back from the manager because linkName may have produced something other
    // than the typed text.
    agentNewNameTextField->setText(m_manager->name());
    setUpdateEnabled(false);
    allFoldersButtonCell->setEnabled(true);
    specificFoldersButtonCell->setEnabled(true);
    folderTableView->setEnabled(specificFoldersButtonCell->isChecked());
    addButton->setEnabled(specificFoldersButtonCell->isChecked());
    removeButton->setEnabled(false);
}

void PZRemoteAgentPreferencesView::showUnlinked()
{
    agentNewNameTextField->setText(PZSetUpAgentWindowController::defaultComputerName());
    passwardTextField->clear();
    // The mode has to change before foldersApply below, which reads the radio button to decide
    // what to store.
    allFoldersButtonCell->setChecked(true);
    specificFoldersButtonCell->setChecked(false);
    folderTableView->setEnabled(false);
    addButton->setEnabled(false);
    removeButton->setEnabled(false);
    m_folders.clear();
    reloadTable();
    // What is shown is what the next Link shares.
    foldersApply();
    agentNewNameTextField->setFocus();
    emit buttonsChanged();
}

void PZRemoteAgentPreferencesView::allFolderClick()
{
    folderTableView->setEnabled(false);
    addButton->setEnabled(false);
    removeButton->setEnabled(false);
    // This also empties the folder list: going to all folders and back to specific ones starts
    // with no folders chosen.
    foldersApply();
}

void PZRemoteAgentPreferencesView::specificFolderClick()
{
    folderTableView->setEnabled(true);
    addButton->setEnabled(true);
    removeButton->setEnabled(false);
    // Coming from all folders the list is empty, so this stores the mode and removes any stored
    // folders until one is added.
    foldersApply();
}

void PZRemoteAgentPreferencesView::addButtonClick()
{
    // The panel is opened without blocking and deletes itself when closed; the chosen paths come
    // back through filesSelected.
    auto* panel = new QFileDialog(window(), QString());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, localizedString(QStringLiteral("Choose")));
    // Several folders at once: the list view lets several rows be chosen.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode alone allows a single choice. The views exist as child widgets only in Qt's
    // own dialog, so the option above must be set before they are looked up.
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPointer<PZRemoteAgentPreferencesView> self(this);
    connect(panel, &QFileDialog::filesSelected, this, [self](const QStringList& paths) {
        if (self)
            self->addFolders(paths);
    });
    panel->open();
}

void PZRemoteAgentPreferencesView::addFolders(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Cleaning drops a trailing slash, without which fileName would be empty: "/home/a/docs/"
        // becomes "/home/a/docs" with the name "docs".
        const QString clean = QDir::cleanPath(path);
        m_folders.append(QVariantMap{{QStringLiteral("name"), QFileInfo(clean).fileName()}, {QStringLiteral("path"), clean}});
        reloadTable();
        // Specific folders must be checked at this point, because in the other mode foldersApply
        // clears the list, including the entry just added.
        foldersApply();
    }
}

void PZRemoteAgentPreferencesView::removeSelectedFolders()
{
    QList<int> rows;
    for (const QModelIndex& index : folderTableView->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // Removed from the highest row down, so the rows still to go keep their index. With rows 1 and
    // 3 of four, removing 1 first would move the last folder to row 2 and row 3 would no longer
    // exist.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        if (row < m_folders.size())
            m_folders.removeAt(row);
    reloadTable();
    foldersApply();
}

void PZRemoteAgentPreferencesView::foldersApply()
{
    const bool specific = specificFoldersButtonCell->isChecked();
    // Stored in every case, including the early return below, so that the constructor can restore
    // the specific mode with an empty list.
    m_information->setPreferencesSpecificFolders(specific);
    if (specific && m_folders.isEmpty()) {
        // Nothing chosen yet: nothing is shared.
        m_information->remPreferencesFolders();
        return;
    }
    // Sharing everything keeps no list: the table is emptied too and an empty list is stored.
    if (!specific) {
        m_folders.clear();
        reloadTable();
    }
    m_information->setPreferencesFolders(m_folders);
}

void PZRemoteAgentPreferencesView::reloadTable()
{
    // The rows must exist before setItem can fill them, and a shorter list drops the surplus ones.
    // Row n always shows m_folders entry n, which removeSelectedFolders relies on.
    folderTableView->setRowCount(int(m_folders.size()));
    for (int row = 0; row < m_folders.size(); ++row) {
        folderTableView->setItem(row, 0, new QTableWidgetItem(m_folders.at(row).value(QStringLiteral("name")).toString()));
        folderTableView->setItem(row, 1, new QTableWidgetItem(m_folders.at(row).value(QStringLiteral("path")).toString()));
    }
    // If rows were selected, this fires itemSelectionChanged, whose handler turns Remove off.
    folderTableView->clearSelection();
}
