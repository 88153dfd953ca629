#pragma once
// "Set Up Remote Desktop Agent": enable the agent for this computer, name it,
// give an optional access code and choose the shared folders; Done starts the
// agent and the window closes once it runs.
#include "Agent/PZAgentManagerDelegate.h"
#include "Agent/PZAgentInformation.h"
#include "Agent/PZSetUpAgentWindowControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZProgressCoverView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class LTSecureTextField;
class LTTextField;
class PZButton;
class PZView;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTableWidget;

class PZSetUpAgentWindowController : public QWidget, public PZAgentManagerDelegate {
    Q_OBJECT
public:
    // Neither is owned; both outlive the window.
    PZSetUpAgentWindowController(PZAgentManager* agentManager, PZAgentInformation* agentStore,
                                 QWidget* parent = nullptr);
    ~PZSetUpAgentWindowController() override;

    void showWindow();
    void setDelegate(PZSetUpAgentWindowControllerDelegate* delegate);

    void checkBoxClick();
    void allFoldersButtonClick();
    void specificFoldersButtonClick();
    void pathAddButtonClick();
    // What the folder panel hands back: each folder is added and saved in turn.
    void addChosenFolders(const QStringList& paths);
    void pathRemoveButtonClick();
    void doneButtonClick();
    void tableViewSelectionDidChange();
    void modifyFolder();

    // "<login name>'s computer".
    static QString defaultComputerName();

    bool respondsToAgentReport(Report report) const override;
    void agentManagerRegisterSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerRegisterFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;
    void agentManagerStartAgentSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerStartAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;

    // The outlets, for the window's own use and for tests.
    PZView* toolbarView = nullptr;
    PZView* backgroundView = nullptr;
    QLabel* titleTextField1 = nullptr;
    QLabel* titleTextField2 = nullptr;
    QLabel* descriptionTextField = nullptr;
    QLabel* descriptionTextField2 = nullptr;
    QLabel* errorTextField = nullptr;
    LTTextField* computerNameTextField = nullptr;
    QLabel* folderSelectionDescription = nullptr;
    LTSecureTextField* accessCodeTextField = nullptr;
    QCheckBox* checkBox = nullptr;
    PZButton* doneButton = nullptr;
    PZButton* pathAddButton = nullptr;
    PZButton* pathRemoveButton = nullptr;
    QRadioButton* allFoldersButtonCell = nullptr;
    QRadioButton* specificFoldersButtonCell = nullptr;
    QWidget* folderTypeSelection = nullptr;
    QTableWidget* pathTableView = nullptr;
    PZAgentInformation::FolderList foldersContentArray;
    PZProgressCoverView* progressCoverView() const { return m_progressCoverView.get(); }

private:
    void awakeFromNib();
    void reloadTable();
    void finish();
    void stopCover();

    // Made on the first Done; a child of the window only while shown, so the window owns it.
    std::unique_ptr<PZProgressCoverView> m_progressCoverView;
    PZDelegatePointer<PZSetUpAgentWindowControllerDelegate> m_delegate;
    PZAgentManager* m_agentManager;
    PZAgentInformation* m_agentStore;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsQObject = false;
};
