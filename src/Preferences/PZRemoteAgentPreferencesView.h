#pragma once
// The Remote Agent tab: link this computer under a name and an access code,
// change them, unlink it, and choose the folders the user's devices see.
// Every folder change is stored at once.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManagerDelegate.h"

#include <QWidget>

class PZAgentManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class PZRemoteAgentPreferencesView : public QWidget, public PZAgentManagerDelegate {
    Q_OBJECT
public:
    PZRemoteAgentPreferencesView(PZAgentManager* manager, PZAgentInformation* information, QWidget* parent = nullptr);

    bool isLinked() const;
    bool isUpdateEnabled() const { return m_updateEnabled; }
    bool isUnlinkEnabled() const { return m_unlinkEnabled; }
    bool isLinkEnabled() const { return m_linkEnabled; }
    // Re-reads the agent's state, as when the tab is selected.
    void tabSelected();

    void linkClick();
    void updateClick();
    void unlinkClick();
    void allFolderClick();
    void specificFolderClick();
    // What the folder panel hands back; stored after each.
    void addFolders(const QStringList& paths);
    void removeSelectedFolders();

    bool respondsToAgentReport(Report report) const override;
    void agentManagerStartAgentSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerStartAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;
    void agentManagerUpdateSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerUpdateFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;
    void agentManagerUnregisterAgentSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerUnregisterAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;

    QLabel* agentDescription1 = nullptr;
    QLabel* agentDescription2 = nullptr;
    QLineEdit* agentNewNameTextField = nullptr;
    QLineEdit* passwardTextField = nullptr;
    QLabel* accessCodeTextField = nullptr;
    QRadioButton* allFoldersButtonCell = nullptr;
    QRadioButton* specificFoldersButtonCell = nullptr;
    QLabel* folderSelectionDescription = nullptr;
    QTableWidget* folderTableView = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;

signals:
    // The shared buttons under the tabs need another look.
    void buttonsChanged();

private:
    void textChanged();
    void addButtonClick();
    void foldersApply();
    void reloadTable();
    void showUnlinked();
    void showLinked();
    void runUpdate();
    void failureSheet(const QString& format, const QString& message);
    void setUpdateEnabled(bool on);
    // The name or access code typed is not what the agent holds.
    bool fieldsDifferFromTheAgent() const;

    PZAgentManager* m_manager;
    PZAgentInformation* m_information;
    PZAgentInformation::FolderList m_folders;
    bool m_updateEnabled = false;
    bool m_unlinkEnabled = true;
    bool m_linkEnabled = true;
    // Updates sent and not yet answered.
    int m_updatesWaiting = 0;
};
