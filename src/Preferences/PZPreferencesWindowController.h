#pragma once
// "Preferences": the account with Logout and start at login, the Remote Agent
// tab, and the recorders of the four global hot keys.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Preferences/PZPreferencesRules.h"
#include "Preferences/PZPreferencesWindowControllerDelegate.h"
#include "SDK/UserProfileModelDelegate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class PZAgentInformation;
class PZAgentManager;
class PZAvatarImageView;
class PZRemoteAgentPreferencesView;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class ShortcutRecorder;
class UserDefaults;
class UserProfileModel;

class PZPreferencesWindowController : public QWidget, public UserProfileModelDelegate {
    Q_OBJECT
public:
    // The settings keys the recorders and the global hot keys share.
    static const QStringList& shortcutKeys();

    PZPreferencesWindowController(PZAgentManager* manager, PZAgentInformation* information, UserDefaults* defaults,
                                  QWidget* parent = nullptr);
    ~PZPreferencesWindowController() override;

    void setDelegate(PZPreferencesWindowControllerDelegate* delegate);
    void showWindow();

    void rightButtonClick();
    void leftButtonClick();
    void autoStartCheckBoxClick();
    void autoUpgradeCheckBoxClick();
    void selectTab(PZPreferencesRules::Tab tab);
    PZPreferencesRules::Tab currentTab() const;
    int contentHeight() const { return m_contentHeight; }
    // Shows again why each hot key is not active.
    void refreshShortcutProblems();

    void userUpdated() override;
    void onUserLogoutSuccess() override;
    void onUserLogoutFailed(qint32 code, const QString& message) override;

    QTabWidget* tabView = nullptr;
    QPushButton* leftButton = nullptr;
    QPushButton* rightButton = nullptr;
    QCheckBox* autoStartCheckBox = nullptr;
    QCheckBox* autoUpgradeCheckBox = nullptr;
    PZAvatarImageView* userAvatarImageView = nullptr;
    QLabel* userNameTextField = nullptr;
    QLabel* userEmailTextField = nullptr;
    PZRemoteAgentPreferencesView* remoteAgentView = nullptr;
    QHash<QString, ShortcutRecorder*> recorders;
    QHash<QString, QLabel*> shortcutNotes;
    // The command line each action is carried out by, for the desktop's own key bindings.
    QHash<QString, QLabel*> shortcutCommands;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makeAccountTab();
    QWidget* makeShortcutsTab(UserDefaults* defaults);
    void applyTabLayout();
    void updateUserProfile();
    PZPreferencesWindowControllerDelegate* delegate() const;

    PZAgentInformation* m_information;
    std::unique_ptr<UserProfileModel> m_userProfileModel;
    PZDelegatePointer<PZPreferencesWindowControllerDelegate> m_delegate;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsQObject = false;
    int m_contentHeight = PZPreferencesRules::kSmallContentHeight;
    bool m_closing = false;
};
