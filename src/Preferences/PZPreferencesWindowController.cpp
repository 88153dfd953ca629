/*
 * Builds the preferences window: three tabs above a shared pair of buttons whose titles,
 * visibility and action depend on the current tab. Every change of tab or of the agent view's
 * state runs applyTabLayout(), which takes the layout from PZPreferencesRules and applies it.
 * Clicks go to the agent view or, for logout, to the delegate, which is always fetched through
 * delegate() because it may be gone. The login box and the shortcut notes are read back after a
 * change, so they show the outcome and not the wish.
 */
#include "Preferences/PZPreferencesWindowController.h"

#include "Agent/PZAgentInformation.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAvatarImageView.h"
#include "Platform/ActionCommand.h"
#include "Platform/LocalizedString.h"
#include "Platform/LoginItems.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/StringFormat.h"
#include "Preferences/PZPreferencesWindowControllerDelegate.h"
#include "Preferences/PZRemoteAgentPreferencesView.h"
#include "SDK/UserProfileModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 560;
}

// Each key names a stored shortcut, its action and its entry in the widget maps. The order fixes
// the rows of the shortcuts tab and must match the titles there.
const QStringList& PZPreferencesWindowController::shortcutKeys()
{
    static const QStringList keys = {QStringLiteral("clipScreen"), QStringLiteral("recordScreen"), QStringLiteral("uploadFile"),
                                     QStringLiteral("meet")};
    return keys;
}

PZPreferencesWindowController::PZPreferencesWindowController(PZAgentManager* manager, PZAgentInformation* information,
                                                             UserDefaults* defaults, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_information(information)
    , m_userProfileModel(std::make_unique<UserProfileModel>(this))
{
    setWindowTitle(localizedString(QStringLiteral("Preferences")));
    // Closing only hides the window, so its owner can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    tabView = new QTabWidget(this);
    remoteAgentView = new PZRemoteAgentPreferencesView(manager, information, this);
    // The tabs must be added in the order of the Tab values, since currentTab() and selectTab()
    // convert between index and enum by a plain cast.
    tabView->addTab(makeAccountTab(), PZPreferencesRules::tabTitle(PZPreferencesRules::Tab::MyAccount));
    tabView->addTab(remoteAgentView, PZPreferencesRules::tabTitle(PZPreferencesRules::Tab::RemoteAgent));
    tabView->addTab(makeShortcutsTab(defaults), PZPreferencesRules::tabTitle(PZPreferencesRules::Tab::Shortcuts));
    leftButton = new QPushButton(this);
    rightButton = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(leftButton);
    buttons->addStretch();
    buttons->addWidget(rightButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(tabView);
    column->addLayout(buttons);

    // Connected after the tabs are added: adding the first one already emits currentChanged, when
    // the two buttons applyTabLayout() needs do not exist yet.
    connect(tabView, &QTabWidget::currentChanged, this, [this] {
        // The agent view is brought up to date first, because applyTabLayout() then reads its
        // linked and enabled states.
        if (currentTab() == PZPreferencesRules::Tab::RemoteAgent)
            remoteAgentView->tabSelected();
        if (currentTab() == PZPreferencesRules::Tab::Shortcuts)
            refreshShortcutProblems();
        applyTabLayout();
    });
    connect(remoteAgentView, &PZRemoteAgentPreferencesView::buttonsChanged, this, &PZPreferencesWindowController::applyTabLayout);
    connect(rightButton, &QPushButton::clicked, this, &PZPreferencesWindowController::rightButtonClick);
    connect(leftButton, &QPushButton::clicked, this, &PZPreferencesWindowController::leftButtonClick);
    // Escape and the desktop's Close keys close it, as other windows; a recorder
    // with the focus takes them as the combination it records.
    for (QKeySequence::StandardKey keys : {QKeySequence::Cancel, QKeySequence::Close})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    updateUserProfile();
    // No signal has triggered this so far, so the first tab's buttons and height are set by hand.
    applyTabLayout();
    // Only the width is fixed for good; the height of the tabs changes with the selection.
    setFixedWidth(kWidth);
}

PZPreferencesWindowController::~PZPreferencesWindowController()
{
    // The profile model was given this window, so it is cleaned up while the window's members are
    // still there; the unique_ptr deletes it afterwards.
    m_userProfileModel->cleanup();
}

QWidget* PZPreferencesWindowController::makeAccountTab()
{
    // Has no parent yet; addTab() hands it to the tab widget.
    auto* page = new QWidget;
    userAvatarImageView = new PZAvatarImageView(page);
    userAvatarImageView->setFixedSize(64, 64);
    userNameTextField = new QLabel(page);
    userEmailTextField = new QLabel(page);
    for (QLabel* label : {userNameTextField, userEmailTextField}) {
        // Names come from the service: shown as they are, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    autoStartCheckBox = new QCheckBox(localizedString(QStringLiteral("Start the app automatically when the user logs in to the computer")), page);
    autoStartCheckBox->setChecked(
        PZPreferencesRules::startAtLoginBoxOn(m_information->getPreferencesStartupMode(), LoginItems::isPresent()));
    autoUpgradeCheckBox = new QCheckBox(localizedString(QStringLiteral("Automatically check for updates")), page);
    autoUpgradeCheckBox->setChecked(m_information->getPreferencesAutoUpdate());
    autoUpgradeCheckBox->hide();
    // Uses clicked, not toggled: setChecked() does not emit it, so the handler can correct the box
    // without calling itself again.
    connect(autoStartCheckBox, &QCheckBox::clicked, this, &PZPreferencesWindowController::autoStartCheckBoxClick);
    connect(autoUpgradeCheckBox, &QCheckBox::clicked, this, &PZPreferencesWindowController::autoUpgradeCheckBoxClick);
    auto* identity = new QVBoxLayout;
    identity->addWidget(userNameTextField);
    identity->addWidget(userEmailTextField);
    identity->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(userAvatarImageView);
    top->addLayout(identity, 1);
    auto* column = new QVBoxLayout(page);
    column->addLayout(top);
    column->addWidget(autoStartCheckBox);
    column->addWidget(autoUpgradeCheckBox);
    column->addStretch();
    return page;
}

QWidget* PZPreferencesWindowController::makeShortcutsTab(UserDefaults* defaults)
{
    // Four recorders, each with the command that carries its action out and
    // why its key does not work, if it does not: more than the tab's height
    // when every note shows, so it scrolls rather than cut a line.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the scroll area, which lets the labels wrap; with no horizontal
    // bar, a wider page could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* form = new QGridLayout(page);
    // Same order as shortcutKeys(), as both are read with the same index below.
    const QStringList titles = {localizedString(QStringLiteral("Capture Screen:")), localizedString(QStringLiteral("Record Screen Clip:")),
                                localizedString(QStringLiteral("Upload File:")), localizedString(QStringLiteral("Meet:"))};
    auto wrapped = [page] {
        auto* label = new QLabel(page);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    for (int i = 0; i < shortcutKeys().size(); ++i) {
        const QString& key = shortcutKeys().at(i);
        auto* recorder = new ShortcutRecorder(defaults, key, page);
        QLabel* command = wrapped();
        command->setText(StringFormat::fill(localizedString(QStringLiteral("Command: %@")), ActionCommand::forAction(key)));
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        command->setForegroundRole(QPalette::PlaceholderText);
        QLabel* note = wrapped();
        note->setStyleSheet(QStringLiteral("color: #c0392b;"));
        note->hide();
        // Each shortcut takes three grid rows: for i = 2 the title and recorder are in row 6, the
        // command in row 7 and the note in row 8. A hidden note takes no height.
        form->addWidget(new QLabel(titles.at(i), page), 3 * i, 0);
        form->addWidget(recorder, 3 * i, 1);
        form->addWidget(command, 3 * i + 1, 1);
        form->addWidget(note, 3 * i + 2, 1);
        recorders.insert(key, recorder);
        shortcutCommands.insert(key, command);
        shortcutNotes.insert(key, note);
        // The application registers the hot key as the value changes; its
        // verdict is read once it has.
        connect(recorder, &ShortcutRecorder::shortcutRecorded, this,
                [this] { QTimer::singleShot(0, this, &PZPreferencesWindowController::refreshShortcutProblems); });
        // A key not taken says why where the problems of the stored one show,
        // until the next recording or a fresh look at the tab.
        connect(recorder, &ShortcutRecorder::keyRefused, note, [note](const QString& why) {
            note->setText(why);
            note->setVisible(true);
        });
    }
    form->setColumnStretch(1, 1);
    // Row 12, just below the last note, absorbs the spare height, so the rows above stay together
    // at the top.
    form->setRowStretch(3 * int(shortcutKeys().size()), 1);
    scroll->setWidget(page);
    return scroll;
}

void PZPreferencesWindowController::refreshShortcutProblems()
{
    PZPreferencesWindowControllerDelegate* d = delegate();
    for (const QString& key : shortcutKeys()) {
        // Without a delegate every problem is empty, which hides all the notes. A refusal message
        // shown by a recorder is overwritten here too.
        const QString problem = d ? d->preferencesWindowControllerShortcutProblem(this, key) : QString();
        shortcutNotes.value(key)->setText(problem);
        shortcutNotes.value(key)->setVisible(!problem.isEmpty());
    }
}

void PZPreferencesWindowController::setDelegate(PZPreferencesWindowControllerDelegate* delegate)
{
    // The interface need not be a QObject, so the cast finds out whether it is one whose deletion
    // can be followed. The flag remembers the answer, as a null m_delegateObject alone could mean
    // either "deleted" or "never a QObject".
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsQObject = m_delegateObject != nullptr;
}

PZPreferencesWindowControllerDelegate* PZPreferencesWindowController::delegate() const
{
    // A deleted QObject delegate counts as none. For any other kind the end cannot be noticed, so
    // it has to be reset with setDelegate(nullptr) before it is destroyed.
    if (!m_delegate || (m_delegateIsQObject && m_delegateObject.isNull()))
        return nullptr;
    return m_delegate;
}

void PZPreferencesWindowController::showWindow()
{
    // Asked again at each showing, since the delegate is set after construction and the state of a
    // hot key may have changed meanwhile.
    refreshShortcutProblems();
    // Only a hidden window is sized and centred; one already open keeps its place and is just
    // brought forward. The size has to be settled first, because the centring uses rect().
    if (!isVisible()) {
        adjustSize();
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

PZPreferencesRules::Tab PZPreferencesWindowController::currentTab() const
{
    return PZPreferencesRules::Tab(tabView->currentIndex());
}

void PZPreferencesWindowController::selectTab(PZPreferencesRules::Tab tab)
{
    tabView->setCurrentIndex(int(tab));
}

void PZPreferencesWindowController::applyTabLayout()
{
    const PZPreferencesRules::Tab tab = currentTab();
    const bool linked = remoteAgentView->isLinked();
    PZPreferencesRules::TabLayout layout = PZPreferencesRules::tabLayout(tab, linked, remoteAgentView->isUpdateEnabled());
    // The rules enable Link unconditionally, but the view knows whether linking is possible at the
    // moment, so its answer replaces theirs. Update needs no such step, as its state was passed
    // in.
    if (tab == PZPreferencesRules::Tab::RemoteAgent && !linked)
        layout.rightEnabled = remoteAgentView->isLinkEnabled();
    leftButton->setVisible(layout.leftShown);
    leftButton->setText(layout.leftTitle);
    // Set on all tabs, though it matters only where the button shows, on the agent tab of a linked
    // computer.
    leftButton->setEnabled(remoteAgentView->isUnlinkEnabled());
    rightButton->setVisible(layout.rightShown);
    rightButton->setText(layout.rightTitle);
    rightButton->setEnabled(layout.rightEnabled);
    m_contentHeight = layout.contentHeight;
    // The layout's height covers the content alone, so the tab bar is added: with a bar of 30, the
    // agent tab gives 460 + 30 = 490 and the others 210 + 30 = 240.
    tabView->setFixedHeight(m_contentHeight + tabView->tabBar()->sizeHint().height());
}

void PZPreferencesWindowController::rightButtonClick()
{
    switch (currentTab()) {
    case PZPreferencesRules::Tab::MyAccount:
        // The application's own logout: its question, transfers, the agent.
        if (PZPreferencesWindowControllerDelegate* d = delegate())
            d->preferencesWindowControllerLogout(this);
        break;
    case PZPreferencesRules::Tab::RemoteAgent:
        // Tests the same state that chose the title in applyTabLayout(), so the action matches the
        // word on the button.
        if (remoteAgentView->isLinked())
            remoteAgentView->updateClick();
        else
            remoteAgentView->linkClick();
        break;
    case PZPreferencesRules::Tab::Shortcuts:
        break;
    }
}

void PZPreferencesWindowController::leftButtonClick()
{
    if (currentTab() == PZPreferencesRules::Tab::RemoteAgent && remoteAgentView->isLinked())
        remoteAgentView->unlinkClick();
}

void PZPreferencesWindowController::autoStartCheckBoxClick()
{
    // Both calls are needed in this order: the mode is stored first, then read back together with
    // the autostart entry. If the entry is not there afterwards, the box returns to off.
    m_information->setPreferencesStartupMode(autoStartCheckBox->isChecked() ? 1 : 0);
    // What was actually written shows.
    autoStartCheckBox->setChecked(PZPreferencesRules::startAtLoginBoxOn(m_information->getPreferencesStartupMode(), LoginItems::isPresent()));
}

void PZPreferencesWindowController::autoUpgradeCheckBoxClick()
{
    const bool on = autoUpgradeCheckBox->isChecked();
    // Stored before the delegate is told, so a delegate that reads the setting finds the new
    // value.
    m_information->setPreferencesAutoUpdate(on);
    if (PZPreferencesWindowControllerDelegate* d = delegate())
        d->preferencesWindowControllerDidStartAutoUpgrade(this, on);
}

void PZPreferencesWindowController::updateUserProfile()
{
    // Runs at construction and again from userUpdated(), so a profile that arrives late replaces
    // what was shown at first.
    userAvatarImageView->setPhotoFromUrl(m_userProfileModel->getProfilePicture2x());
    userNameTextField->setText(m_userProfileModel->getName());
    userEmailTextField->setText(m_userProfileModel->getEmail());
}

void PZPreferencesWindowController::userUpdated()
{
    updateUserProfile();
}

void PZPreferencesWindowController::onUserLogoutSuccess()
{
    // Logout goes through the delegate, so this window has nothing to do on its outcome; both
    // results are only logged.
    PZ_LOG_ENTRY();
}

void PZPreferencesWindowController::onUserLogoutFailed(qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
}

void PZPreferencesWindowController::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        // Set before the call, so a close event that arrives while the delegate handles this one
        // does not notify it again.
        m_closing = true;
        if (PZPreferencesWindowControllerDelegate* d = delegate())
            d->preferencesWindowControllerWindowWillClose(this);
    }
    event->accept();
}
