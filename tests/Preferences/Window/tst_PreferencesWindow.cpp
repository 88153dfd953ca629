// The preferences window signed in to the service as a process: the account,
// start at login, the recorders' settings and the Remote Agent tab's Link,
// Update and Unlink reaching the service.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/Keychain.h"
#include "Platform/LoginItems.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/UserDefaults.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "Preferences/PZPreferencesWindowControllerDelegate.h"
#include "Preferences/PZRemoteAgentPreferencesView.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateKeyring.h"
#include "Support/SdkRecorder.h"
#include "Support/SdkSignIn.h"
#include "Support/ServiceProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");

// Stands in for the application behind the window: it counts the calls that matter here and
// answers the window's question about each shortcut from a table. One instance serves all cases,
// so a case that changes a count or the table sets it back if a later one depends on it.
class WindowDelegate : public PZPreferencesWindowControllerDelegate {
public:
    int logouts = 0;
    int closes = 0;
    QHash<QString, QString> problems;
    void preferencesWindowControllerWindowWillClose(PZPreferencesWindowController*) override { ++closes; }
    void preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController*, bool) override {}
    void preferencesWindowControllerLogout(PZPreferencesWindowController*) override { ++logouts; }
    // A key without an entry gives an empty string, which the window takes as no problem and shows
    // no note for.
    QString preferencesWindowControllerShortcutProblem(PZPreferencesWindowController*, const QString& key) override
    {
        return problems.value(key);
    }
};

// Gives the text of a visible alert, or an empty string when there is none, so that callers can
// poll it until the expected sheet appears.
QString sheetText()
{
    // Finds alerts that are children of some window. findChildren leaves out the widget it is
    // called on, so alerts that are windows themselves need the second loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        for (PZAlertBlocks* alert : w->findChildren<PZAlertBlocks*>())
            if (alert->isVisible())
                return alert->text();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<PZAlertBlocks*>(w); alert && alert->isVisible())
            return alert->text();
    return QString();
}

void closeSheets()
{
    // allWidgets covers both child and top-level alerts, and returns a list of its own that
    // closing them does not disturb. Result 0 is used as the answer that confirms nothing; the
    // case with the emptied code relies on that.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = qobject_cast<PZAlertBlocks*>(w); alert && alert->isVisible())
            alert->done(0);
}

// Whether a label has the room its whole text needs, the way it lays it out.
bool showsWhole(const QLabel* label)
{
    const QRect room = label->contentsRect();
    // The wrap flag has to follow the label, or a wrapped note would be measured as one long line
    // and reported as cut off.
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    // Only the width is a real limit here; the height of 100000 lets the text grow as it needs.
    // Text that wraps to three lines comes back three lines high, and fails below if the label has
    // room for two.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// As the user does: the field's text replaced by typing.
void retype(QLineEdit* field, const QString& text)
{
    // Real key events are sent because setText does not emit textEdited. The selection makes the
    // first key replace the old text. An empty `text` types nothing and would leave the field as
    // it was, so a field is emptied with Backspace instead.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}
}

// Runs the real window against a real service process. One keyring, service, signed-in session and
// agent manager last for the whole run, while each case opens windows of its own. The cases act
// through the window's buttons and fields, then ask the service through a separate driver
// connection what it really holds. Their order matters at the end, since the last case ends the
// session.
class tst_PreferencesWindow : public QObject {
    Q_OBJECT

private:
    PrivateKeyring m_keyring;
    // The folders are declared before the service and session that use them. Members are destroyed
    // in reverse order, so the folders are removed last.
    QTemporaryDir m_serviceData;
    QTemporaryDir m_sdkData;
    QTemporaryDir m_folders;
    std::unique_ptr<ServiceProcess> m_service;
    // A second way into the service, past the window and the session, so a result is not judged by
    // the code under test alone.
    DriverClient m_driver;
    SdkRecorder m_rec;
    std::unique_ptr<RiZevadoRED> m_session;
    std::unique_ptr<UserRegisterLoginModel> m_login;
    std::unique_ptr<PZAgentManager> m_manager;
    WindowDelegate m_delegate;

    // The manager and each window are given this as a raw pointer. It is declared after the
    // manager and would be destroyed before it, so the manager has to be reset first, both when it
    // is replaced and at the end.
    std::unique_ptr<PZAgentInformation> m_info;
    PZAgentInformation* info() const { return m_info.get(); }

    // Opens a new window on the shared manager and settings. The caller owns it and it goes at the
    // end of the caller's scope, which has to come before the manager or the settings are
    // replaced.
    std::unique_ptr<PZPreferencesWindowController> window()
    {
        auto w = std::make_unique<PZPreferencesWindowController>(m_manager.get(), info(), UserDefaults::standardUserDefaults());
        w->setDelegate(&m_delegate);
        w->showWindow();
        return w;
    }

    // Asks the service, not the manager, so a link counts only once it has arrived there. An
    // answer without a list gives an empty array.
    QJsonArray serviceAgents()
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_session->currentUserID());
        return m_driver.result(QStringLiteral("driver.agents"), args).value(QStringLiteral("agents")).toArray();
    }
    // The driver only tells whether a code matches, so each check has to name the code it expects.
    // An answer without "matches" counts as false.
    bool serviceCodeIs(const QString& code)
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_session->currentUserID());
        args.insert(QStringLiteral("unique_id"), PZAgentManager::agentUniqueId());
        args.insert(QStringLiteral("passcode"), code);
        return m_driver.result(QStringLiteral("driver.agentPasscodeMatches"), args).value(QStringLiteral("matches")).toBool();
    }
    // The optional keeps a missing entry apart from a stored empty code.
    static std::optional<QString> keychainCode()
    {
        return Keychain::password(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount());
    }
    // Takes the first agent in the list, so it may only be called while the computer is linked.
    QString serviceName() { return serviceAgents().first().toObject().value(QStringLiteral("name")).toString(); }

    // What a device sees at the top of this computer, through the service:
    // the folder names, or the answer's type in brackets when it is no listing.
    QStringList topLevelADeviceSees()
    {
        QJsonObject args;
        args.insert(QStringLiteral("user_id"), m_session->currentUserID());
        args.insert(QStringLiteral("kind"), QStringLiteral("list_folder"));
        // An empty parent path asks for the top level.
        args.insert(QStringLiteral("parent_path"), QString());
        const QString id = m_driver.result(QStringLiteral("driver.agentRequest"), args).value(QStringLiteral("request_id")).toString();
        if (id.isEmpty())
            return {QStringLiteral("[no request]")};
        QJsonObject answer;
        QElapsedTimer waited;
        waited.start();
        // Each round lets the driver wait up to two seconds, for a minute at most in all. An
        // answer stays empty until the state is "answered", which keeps the loop going.
        while (answer.isEmpty() && waited.elapsed() < 60000) {
            QJsonObject wait;
            wait.insert(QStringLiteral("request_id"), id);
            wait.insert(QStringLiteral("wait_ms"), 2000);
            const QJsonObject r = m_driver.result(QStringLiteral("driver.agentAnswer"), wait);
            if (r.value(QStringLiteral("state")).toString() == QLatin1String("answered"))
                answer = r.value(QStringLiteral("answer")).toObject();
            // The agent being asked runs in this same process. Without handling events between the
            // rounds it could not take the request and answer it.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // After a timeout the answer is still empty, so the type is too and the result is "[]". A
        // refusal shows its own type between the brackets, and a failed comparison then prints the
        // reason.
        const QString type = answer.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("listing"))
            return {QLatin1Char('[') + type + QLatin1Char(']')};
        QStringList names;
        for (const QJsonValue& v : answer.value(QStringLiteral("entries")).toArray())
            if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("folder"))
                names << v.toObject().value(QStringLiteral("name")).toString();
        // Sorted so that callers can compare lists whatever order the agent sent.
        names.sort();
        return names;
    }

    // Links the tab's computer under `name` and `code` and waits for it.
    bool link(PZPreferencesWindowController* w, const QString& name, const QString& code)
    {
        w->selectTab(PZPreferencesRules::Tab::RemoteAgent);
        // When the tab is already linked the right button is Update, and a click would not link
        // anything.
        if (w->remoteAgentView->isLinked())
            return false;
        w->remoteAgentView->agentNewNameTextField->setText(name);
        w->remoteAgentView->passwardTextField->setText(code);
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        // The button and the service can change at different moments, so both are awaited. Exactly
        // one agent is required, which also catches a leftover or a double link.
        return QTest::qWaitFor([&] { return w->rightButton->text() == QLatin1String("Update") && serviceAgents().size() == 1; }, 10000);
    }
    // The reverse of link(). The agent tab has to be the current one, because the left button is
    // hidden on the other tabs.
    bool unlink(PZPreferencesWindowController* w)
    {
        QTest::mouseClick(w->leftButton, Qt::LeftButton);
        return QTest::qWaitFor([&] { return w->rightButton->text() == QLatin1String("Link") && serviceAgents().isEmpty(); }, 10000);
    }
    // Makes the service refuse the next agent.update with code 409 and this message. It is used up
    // by one refusal: an Update that sends code and name loses only the first. The comparison of
    // the driver's reply leaves just this helper when it fails; the calling case runs on, marked
    // as failed.
    void armUpdateFault(const QString& message)
    {
        QJsonObject fault;
        fault.insert(QStringLiteral("op"), QStringLiteral("agent.update"));
        fault.insert(QStringLiteral("code"), 409);
        fault.insert(QStringLiteral("message"), message);
        QCOMPARE(m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt(), 0);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The keyring comes first because its folder holds the settings file named in the next
        // step.
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
        qputenv("RAVELO_DEFAULTS_FILE", (m_keyring.folder() + QStringLiteral("/defaults.conf")).toLocal8Bit());
        // Drops any settings object made earlier, so the next use opens the file just named in the
        // environment.
        UserDefaults::resetStandardUserDefaults();
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
        // Needs the service running, as it signs in with the password that service made for its
        // demo user.
        QVERIFY(signInSdkSession(m_session, m_login, m_rec, kApp, m_sdkData.path(), QStringLiteral("demo@ravelo.test"),
                                 m_service->demoPassword()));
        // Made only after the sign-in and the new settings path, so both work on the test's own
        // data.
        m_info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
        m_manager = std::make_unique<PZAgentManager>(info());
    }

    // A case that stopped half-way leaves no agent and no sheet to the next.
    void cleanup()
    {
        closeSheets();
        // Nothing to undo when the case unlinked by itself.
        if (!m_session || !m_manager->isRegistered())
            return;
        // No delegate is passed, as the window may be gone by now. Unregistering finishes later,
        // so the wait below keeps the next case from opening a tab that is still linked.
        m_manager->unregisterAgentWithDelegate(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isRegistered(), 10000);
    }

    void accountTabShowsTheUserAndLogoutIsTheApplicationsOwn()
    {
        auto w = window();
        QCOMPARE(w->currentTab(), PZPreferencesRules::Tab::MyAccount);
        // The address is polled, since the account may still be on its way when the window opens;
        // the name is then compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(w->userEmailTextField->text(), QStringLiteral("demo@ravelo.test"), 10000);
        QCOMPARE(w->userNameTextField->text(), QStringLiteral("Demo User"));
        // Plain text keeps a user name that contains markup from being rendered as such.
        QCOMPARE(w->userNameTextField->textFormat(), Qt::PlainText);
        QVERIFY(w->autoUpgradeCheckBox->isHidden());
        QCOMPARE(w->rightButton->text(), QStringLiteral("Logout"));
        QVERIFY(w->leftButton->isHidden());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        // The press only tells the delegate. The session must stay as it was, for the cases after
        // this one go on using it.
        QCOMPARE(m_delegate.logouts, 1);
        QCOMPARE(m_session->userState(), 2);
    }

    void tabsShowTheirButtonsAndHeights()
    {
        auto w = window();
        QCOMPARE(w->contentHeight(), 210);
        w->selectTab(PZPreferencesRules::Tab::Shortcuts);
        QVERIFY(w->leftButton->isHidden());
        QVERIFY(w->rightButton->isHidden());
        QCOMPARE(w->contentHeight(), 210);
        w->selectTab(PZPreferencesRules::Tab::RemoteAgent);
        QCOMPARE(w->contentHeight(), 460);
        QCOMPARE(w->rightButton->text(), QStringLiteral("Link"));
        // Link needs no typed change, so it is enabled on untouched fields, unlike Update.
        QVERIFY(w->rightButton->isEnabled());
        w->selectTab(PZPreferencesRules::Tab::MyAccount);
        // Coming back from tabs with other buttons, or none, must show and enable Logout again.
        QVERIFY(w->rightButton->isVisible() && w->rightButton->isEnabled());
        w->close();
        QCOMPARE(m_delegate.closes, 1);
        // The delegate is shared, so the count goes back to zero for later cases.
        m_delegate.closes = 0;
    }

    void startAtLoginWritesTheEntryAndIsReadBack()
    {
        {
            // The inner block ends this window before the manager and settings it was given are
            // replaced below.
            auto w = window();
            // Brings the box to off first, whatever it was, so that the next click is known to
            // switch it on.
            if (w->autoStartCheckBox->isChecked())
                w->autoStartCheckBox->click();
            QVERIFY(!LoginItems::isPresent());
            w->autoStartCheckBox->click();
            QVERIFY(w->autoStartCheckBox->isChecked());
            QFile entry(LoginItems::autostartFilePath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QByteArray text = entry.readAll();
            // The newlines on both sides make this match one whole line: a longer value or a key
            // that merely ends in Exec would not pass.
            QVERIFY2(text.contains("\nExec=" + LoginItems::execValue(QCoreApplication::applicationFilePath()).toUtf8() + "\n"),
                     text.constData());
        }
        // A new start reads the settings afresh.
        m_manager.reset();
        // Follows the manager, which was handed a pointer to this object.
        m_info.reset();
        // Without this the old settings object would answer from memory, and the test would not
        // show that the choice was written out.
        UserDefaults::resetStandardUserDefaults();
        m_info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
        m_manager = std::make_unique<PZAgentManager>(info());
        {
            auto w = window();
            QVERIFY(w->autoStartCheckBox->isChecked());
            w->autoStartCheckBox->click();
            QVERIFY(!LoginItems::isPresent());
        }
        auto w = window();
        // A third window shows that switching off is kept as well, not only switching on.
        QVERIFY(!w->autoStartCheckBox->isChecked());
    }

    void recordersStoreTheSharedKeysAndShowProblems()
    {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        // Removed first, so that finding the key later proves that this recording wrote it.
        defaults->removeObjectForKey(QStringLiteral("clipScreen"));
        // Entered before the window opens, because the notes are expected right after the tab is
        // selected.
        m_delegate.problems.insert(QStringLiteral("meet"), QStringLiteral("Held by another program."));
        auto w = window();
        w->selectTab(PZPreferencesRules::Tab::Shortcuts);
        QLabel* note = w->shortcutNotes.value(QStringLiteral("meet"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Held by another program."));
        // Only the key with a problem gets a note; the others stay without.
        QVERIFY(!w->shortcutNotes.value(QStringLiteral("clipScreen"))->isVisible());
        ShortcutRecorder* clip = w->recorders.value(QStringLiteral("clipScreen"));
        clip->setFocus();
        QTest::keyClick(clip, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(defaults->hasKey(QStringLiteral("clipScreen")), 5000);
        // Otherwise the next window on this shared delegate would still show the note.
        m_delegate.problems.clear();
    }

    // Before any key is recorded, each action names the command a desktop
    // key binding runs, with this program's own path (the tests' program is
    // no `ravelo` on PATH), and every line shows whole, the longest notes too.
    void eachActionNamesItsCommandWhole()
    {
        for (const QString& key : PZPreferencesWindowController::shortcutKeys()) {
            UserDefaults::standardUserDefaults()->removeObjectForKey(key);
            // Gives each key its advice text as a problem, so the notes are filled with the long
            // texts that are the hardest to fit.
            m_delegate.problems.insert(key, HotKeyCenter::actionCommandAdvice(key));
        }
        auto w = window();
        w->selectTab(PZPreferencesRules::Tab::Shortcuts);
        // The sizes measured below are only final once the window is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget* tab = w->tabView->currentWidget();
        const QString program = QCoreApplication::applicationFilePath();
        for (const QString& key : PZPreferencesWindowController::shortcutKeys()) {
            const QString command = program + QStringLiteral(" --action ") + key;
            const QLabel* shown = nullptr;
            // The note also contains the command, so it is left out by its pointer; otherwise it
            // could pass for the line that names the command.
            for (const QLabel* label : tab->findChildren<QLabel*>())
                if (label->isVisible() && label->text().endsWith(command) && label != w->shortcutNotes.value(key))
                    shown = label;
            QVERIFY2(shown, qPrintable(key));
            QVERIFY2(showsWhole(shown), qPrintable(shown->text()));
            const QLabel* note = w->shortcutNotes.value(key);
            QVERIFY(note->isVisible());
            // The command stands somewhere inside the advice, so it is searched for and not
            // compared as a whole.
            QVERIFY(note->text().contains(command));
            QVERIFY2(showsWhole(note), qPrintable(note->text()));
        }
        m_delegate.problems.clear();
    }

    void linkUpdateUnlinkReachTheService()
    {
        auto w = window();
        w->selectTab(PZPreferencesRules::Tab::RemoteAgent);
        PZRemoteAgentPreferencesView* tab = w->remoteAgentView;
        QDir(m_folders.path()).mkpath(QStringLiteral("Photos"));
        QDir(m_folders.path()).mkpath(QStringLiteral("Work"));
        // Chosen before any folder is added, to check the state in between: an empty choice must
        // mean nothing, not everything.
        tab->specificFoldersButtonCell->click();
        // Specific folders with none chosen: nothing is shared.
        QVERIFY(info()->sharesNothing());
        QVERIFY(info()->getPath(QStringLiteral("Photos")).isEmpty());
        tab->addFolders({m_folders.filePath(QStringLiteral("Photos")), m_folders.filePath(QStringLiteral("Work"))});
        QCOMPARE(info()->getPreferencesFolders().size(), 2);
        // The folders keep the order in which they were added, so index 1 is the second one.
        QCOMPARE(info()->getPreferencesFolders().at(1).value(QStringLiteral("name")).toString(), QStringLiteral("Work"));

        tab->agentNewNameTextField->setText(QStringLiteral("Studio desk"));
        tab->passwardTextField->setText(QStringLiteral("246810"));
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w->rightButton->text(), QStringLiteral("Update"), 10000);
        // Just after linking, the fields equal what the agent has, so there is nothing to update.
        QVERIFY(!w->rightButton->isEnabled());
        QVERIFY(w->leftButton->isVisible());
        QCOMPARE(serviceAgents().size(), 1);
        QCOMPARE(serviceAgents().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Studio desk"));
        QVERIFY(serviceCodeIs(QStringLiteral("246810")));
        // The code belongs in the keychain. The lines after this one check that it did not end up
        // in the settings file as well.
        QCOMPARE(keychainCode(), std::optional<QString>(QStringLiteral("246810")));
        // Writes pending settings to disk first; without it the file could lack the code merely
        // because it was not saved yet.
        UserDefaults::standardUserDefaults()->synchronize();
        QFile stored(UserDefaults::standardFilePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("246810"));

        // Update: the typed code reaches the service.
        tab->passwardTextField->setFocus();
        tab->passwardTextField->selectAll();
        QTest::keyClicks(tab->passwardTextField, QStringLiteral("135790"));
        // Checked without waiting, as typing itself has to enable the button.
        QVERIFY(w->rightButton->isEnabled());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        // The service is polled, since the click returns before the update has arrived there.
        QTRY_VERIFY_WITH_TIMEOUT(serviceCodeIs(QStringLiteral("135790")), 10000);

        // A refused update shows its sheet, the message as it came.
        QJsonObject fault;
        fault.insert(QStringLiteral("op"), QStringLiteral("agent.update"));
        fault.insert(QStringLiteral("code"), 409);
        // Markup in the message shows whether the sheet passes it on untouched: the tags have to
        // be in its text as they were sent.
        fault.insert(QStringLiteral("message"), QStringLiteral("<b>name taken</b>"));
        QCOMPARE(m_driver.call(QStringLiteral("driver.armFault"), fault).value(QStringLiteral("code")).toInt(), 0);
        tab->agentNewNameTextField->setFocus();
        tab->agentNewNameTextField->selectAll();
        QTest::keyClicks(tab->agentNewNameTextField, QStringLiteral("Other"));
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheetText(), QStringLiteral("update remote agent failed, message(<b>name taken</b>)"), 10000);
        closeSheets();
        // The refused name "Other" must not have reached the service.
        QCOMPARE(serviceAgents().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Studio desk"));

        QTest::mouseClick(w->leftButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(serviceAgents().size(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(w->rightButton->text(), QStringLiteral("Link"), 10000);
        QVERIFY(w->leftButton->isHidden());
        // Unlinking puts the tab back to its starting state, without the folder choice and the
        // code of the old link.
        QVERIFY(tab->allFoldersButtonCell->isChecked());
        QVERIFY(tab->passwardTextField->text().isEmpty());
    }

    void updateWithAnEmptiedCodeAsksFirst()
    {
        auto w = window();
        w->selectTab(PZPreferencesRules::Tab::RemoteAgent);
        PZRemoteAgentPreferencesView* tab = w->remoteAgentView;
        // Links with a code in place, since only a code that exists can be removed.
        tab->passwardTextField->setText(QStringLiteral("112233"));
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w->rightButton->text(), QStringLiteral("Update"), 10000);
        tab->passwardTextField->setFocus();
        tab->passwardTextField->selectAll();
        // Backspace on the selected text empties the field as a user would.
        QTest::keyClick(tab->passwardTextField, Qt::Key_Backspace);
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheetText(), QStringLiteral("Remove the access code of this computer?"), 5000);
        closeSheets();
        // The sheet was closed without agreeing, so no update may follow. That cannot be polled
        // for, hence the fixed pause before the old code is checked.
        QTest::qWait(300);
        QVERIFY(serviceCodeIs(QStringLiteral("112233")));
        QTest::mouseClick(w->leftButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(serviceAgents().size(), 0, 10000);
    }

    void unlinkThenLinkSharesWhatTheTabShows()
    {
        // The folders are made in the private home because that is what a device sees when all
        // folders are shared.
        QVERIFY(QDir(m_keyring.home()).mkpath(QStringLiteral("Photos")));
        QVERIFY(QDir(m_keyring.home()).mkpath(QStringLiteral("Work")));
        auto w = window();
        w->selectTab(PZPreferencesRules::Tab::RemoteAgent);
        PZRemoteAgentPreferencesView* tab = w->remoteAgentView;
        tab->specificFoldersButtonCell->click();
        tab->addFolders({QDir(m_keyring.home()).filePath(QStringLiteral("Photos"))});
        // The empty code links the computer without one.
        QVERIFY(link(w.get(), QStringLiteral("Desk"), QString()));
        // The whole list is compared: Work exists beside Photos, so its absence shows that the
        // choice is respected.
        QCOMPARE(topLevelADeviceSees(), QStringList{QStringLiteral("Photos")});

        QVERIFY(unlink(w.get()));
        QVERIFY(tab->allFoldersButtonCell->isChecked());
        // The table has to be emptied along with the choice, or the tab would list folders that no
        // longer count.
        QCOMPARE(tab->folderTableView->rowCount(), 0);
        // Linked again in the same window: every folder, as the tab shows.
        QVERIFY(link(w.get(), QStringLiteral("Desk"), QString()));
        QVERIFY(tab->allFoldersButtonCell->isChecked());
        const QStringList seen = topLevelADeviceSees();
        // Tests for these two names only, as the home may hold other folders too. Work is the
        // telling one, since the first link did not share it.
        QVERIFY2(seen.contains(QStringLiteral("Photos")) && seen.contains(QStringLiteral("Work")), qPrintable(seen.join(u',')));
        QVERIFY(unlink(w.get()));
    }

    void aRefusedUpdateIsNeverStoredLater_data()
    {
        QTest::addColumn<bool>("codeRefused");
        QTest::newRow("code refused, then the name accepted") << true;
        QTest::newRow("name refused, then the code accepted") << false;
    }
    // Runs once with the code refused and once with the name. A refused value must not slip into
    // the settings, the keychain or the manager when a later update of the other field succeeds.
    void aRefusedUpdateIsNeverStoredLater()
    {
        QFETCH(bool, codeRefused);
        auto w = window();
        QVERIFY(link(w.get(), QStringLiteral("Desk one"), QStringLiteral("111111")));
        PZRemoteAgentPreferencesView* tab = w->remoteAgentView;
        // The row decides which field meets the refusal, so both orders go through the same steps.
        QLineEdit* refused = codeRefused ? tab->passwardTextField : tab->agentNewNameTextField;
        QLineEdit* accepted = codeRefused ? tab->agentNewNameTextField : tab->passwardTextField;

        armUpdateFault(QStringLiteral("not now"));
        retype(refused, codeRefused ? QStringLiteral("222222") : QStringLiteral("Desk two"));
        QVERIFY(w->rightButton->isEnabled());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheetText(), QStringLiteral("update remote agent failed, message(not now)"), 10000);
        closeSheets();
        // Both values are checked, as a refusal of one must leave the other alone too: the service
        // still has "Desk one" and "111111".
        QCOMPARE(serviceName(), QStringLiteral("Desk one"));
        QVERIFY(serviceCodeIs(QStringLiteral("111111")));

        retype(accepted, codeRefused ? QStringLiteral("Desk three") : QStringLiteral("333333"));
        QVERIFY(w->rightButton->isEnabled());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        // Waits until the manager agrees with both fields, which is when the second update has
        // been taken in full. Checking the stores earlier could catch them half-way.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->name() == tab->agentNewNameTextField->text()
                                     && m_manager->passcode() == tab->passwardTextField->text(),
                                 10000);
        // What is stored is what the service holds, field by field.
        QCOMPARE(info()->getPreferencesAgentName(), serviceName());
        QVERIFY2(serviceCodeIs(info()->getPreferencesPassCode()), qPrintable(info()->getPreferencesPassCode()));
        QCOMPARE(keychainCode(), std::optional<QString>(info()->getPreferencesPassCode()));
        QCOMPARE(m_manager->name(), serviceName());
        QVERIFY(serviceCodeIs(m_manager->passcode()));
        QVERIFY(unlink(w.get()));
    }

    // One Update sends the code, then the name; the service refuses the code
    // and takes the name. The code typed still differs: Update is offered again.
    void aRefusedCodeBesideAnAcceptedNameCanBeSentAgain()
    {
        auto w = window();
        QVERIFY(link(w.get(), QStringLiteral("Desk one"), QStringLiteral("111111")));
        PZRemoteAgentPreferencesView* tab = w->remoteAgentView;
        // Only one refusal is armed, so it hits the code, which is sent first, and the name goes
        // through.
        armUpdateFault(QStringLiteral("not now"));
        retype(tab->passwardTextField, QStringLiteral("222222"));
        retype(tab->agentNewNameTextField, QStringLiteral("Desk two"));
        QVERIFY(w->rightButton->isEnabled());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheetText(), QStringLiteral("update remote agent failed, message(not now)"), 10000);
        closeSheets();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->name(), QStringLiteral("Desk two"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(serviceName(), QStringLiteral("Desk two"), 10000);
        // The name has changed while the code is still the old one; the next line checks that the
        // field keeps the typed "222222" to be sent again.
        QVERIFY(serviceCodeIs(QStringLiteral("111111")));
        QCOMPARE(tab->passwardTextField->text(), QStringLiteral("222222"));
        // The manager still has "111111" and the field "222222", so there is a change left to
        // send. Nothing is retyped before the second click.
        QTRY_VERIFY_WITH_TIMEOUT(w->rightButton->isEnabled(), 5000);
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(serviceCodeIs(QStringLiteral("222222")), 10000);
        // Once the code is accepted the fields equal the agent again, and Update goes back to
        // disabled.
        QTRY_VERIFY_WITH_TIMEOUT(!w->rightButton->isEnabled(), 5000);
        QVERIFY(unlink(w.get()));
    }

    // Last: it ends the session the others use.
    void anUpdateWithoutALiveAgentModelAnswers()
    {
        auto w = window();
        QVERIFY(link(w.get(), QStringLiteral("Desk"), QStringLiteral("445566")));
        // The session lets go of its models, the agent's among them.
        m_session->cleanup();
        retype(w->remoteAgentView->passwardTextField, QStringLiteral("778899"));
        QVERIFY(w->rightButton->isEnabled());
        QTest::mouseClick(w->rightButton, Qt::LeftButton);
        // With no model left to send through, the update still has to end in an answer. A window
        // that waited for a reply would show no sheet and this would time out.
        QTRY_COMPARE_WITH_TIMEOUT(sheetText(), QStringLiteral("update remote agent failed, message(Network is not available.)"), 10000);
        closeSheets();
        // The button is back; the agent no longer runs, so it offers Link.
        QVERIFY(w->rightButton->isEnabled());
        QCOMPARE(w->rightButton->text(), QStringLiteral("Link"));
        // The typed "778899" was not accepted, so the stored code stays the one from the link.
        QCOMPARE(info()->getPreferencesPassCode(), QStringLiteral("445566"));
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse of the order they were made: the manager first, while its
        // settings and the session still exist, then the login, then the session. The service and
        // the keyring are members and outlive all three.
        m_manager.reset();
        m_login.reset();
        m_session.reset();
    }
};

// Real widgets are used here, so this main makes a full QApplication.
QTEST_MAIN(tst_PreferencesWindow)
#include "tst_PreferencesWindow.moc"
