// The agent set-up window, offscreen: its checks and what it stores.
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Agent/PZSetUpAgentWindowController.h"
#include "Agent/PZSetUpAgentWindowControllerDelegate.h"
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZProgressCoverView.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Platform/UserDefaults.h"

#include "Support/PrivateHome.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {
// Counts the window's finish calls: cases expect one when it closes and none when it stays open.
// Each case declares it before the window, so it outlives the window that points to it.
class FinishRecorder : public PZSetUpAgentWindowControllerDelegate {
public:
    int finished = 0;
    void setUpAgentWindowControllerFinished(PZSetUpAgentWindowController*) override { ++finished; }
};

// Builds an entry as the preferences hold it. QFileInfo gives an empty file name for a path ending
// in a slash, so paths are passed without one.
QVariantMap folder(const QString& path)
{
    return {{QStringLiteral("name"), QFileInfo(path).fileName()}, {QStringLiteral("path"), path}};
}
}

// Each case runs on its own settings object and manager, but the user defaults beneath them are
// shared, so init() has to clear what an earlier case stored.
class tst_SetUpAgentWindow : public QObject {
    Q_OBJECT

private:
    PrivateHome m_home;
    // The agent's settings and manager of the case under way.
    std::unique_ptr<PZAgentInformation> m_info;
    // Built from m_info and declared after it, so it is destroyed first.
    std::unique_ptr<PZAgentManager> m_manager;
    PZAgentInformation* info() const { return m_info.get(); }
    PZAgentManager* manager() const { return m_manager.get(); }

    // Opens a window on the current manager and settings; the caller owns it. It must be gone
    // before cleanup() resets both, which holds as long as a case keeps it in a local variable.
    std::unique_ptr<PZSetUpAgentWindowController> shown(FinishRecorder* delegate = nullptr)
    {
        auto window = std::make_unique<PZSetUpAgentWindowController>(manager(), info());
        window->setDelegate(delegate);
        window->showWindow();
        return window;
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the cases, so none runs without the private home.
        QVERIFY(m_home.isValid());
        UserDefaults::resetStandardUserDefaults();
    }

    void init()
    {
        m_info = std::make_unique<PZAgentInformation>(UserDefaults::standardUserDefaults());
        m_manager = std::make_unique<PZAgentManager>(info());
        // Folders left by an earlier case would make the window open on specific folders, and a
        // leftover disable mark would upset the checks of disableAgent().
        info()->setPreferencesFolders({});
        info()->remPreferencesDisableAgent();
    }

    void cleanup()
    {
        // The manager goes before the settings it was built with.
        m_manager.reset();
        m_info.reset();
    }

    void opensWithItsTextsAndDefaults()
    {
        auto w = shown();
        QCOMPARE(w->windowTitle(), QStringLiteral("Remote Agent"));
        QCOMPARE(w->titleTextField1->text(), QStringLiteral("Set Up Remote Desktop Agent"));
        QCOMPARE(w->computerNameTextField->placeholderText(), QStringLiteral("Computer Name"));
        QCOMPARE(w->accessCodeTextField->placeholderText(), QStringLiteral("Access Code"));
        QCOMPARE(w->accessCodeTextField->echoMode(), QLineEdit::Password);
        QVERIFY(w->computerNameTextField->text().endsWith(QStringLiteral("'s computer")));
        QCOMPARE(w->computerNameTextField->text(), PZSetUpAgentWindowController::defaultComputerName());
        // Follows from the empty folder list set in init(); stored folders select the other
        // choice.
        QVERIFY(w->allFoldersButtonCell->isChecked());
        QVERIFY(!w->pathRemoveButton->isEnabled());
        QVERIFY(!w->pathAddButton->isEnabled());
        QVERIFY(w->doneButton->isDefault());
        // With plain text, markup in an error message is shown as characters and not interpreted.
        QCOMPARE(w->errorTextField->textFormat(), Qt::PlainText);
    }

    // The texts name this desktop, not another one's computer, dock or file manager.
    void textsNameNoOtherPlatform()
    {
        auto w = shown();
        QStringList texts;
        for (const QLabel* label : w->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : w->findChildren<QAbstractButton*>())
            texts << button->text();
        // The word boundaries keep words such as "Machine" from matching.
        const QRegularExpression other(QStringLiteral("\\b(Mac|Dock|Finder)\\b"));
        for (const QString& text : texts)
            QVERIFY2(!other.match(text).hasMatch(), qPrintable(text));
        QVERIFY(w->descriptionTextField->text().contains(QStringLiteral("this computer")));
    }

    void storedFoldersOpenAsSpecificFolders()
    {
        info()->setPreferencesFolders({folder(QStringLiteral("/srv/a")), folder(QStringLiteral("/srv/b"))});
        auto w = shown();
        QVERIFY(w->specificFoldersButtonCell->isChecked());
        QCOMPARE(w->pathTableView->rowCount(), 2);
        // Rows follow the stored order, with the name in column 0 and the path in column 1.
        QCOMPARE(w->pathTableView->item(1, 0)->text(), QStringLiteral("b"));
        QCOMPARE(w->pathTableView->item(1, 1)->text(), QStringLiteral("/srv/b"));
        QVERIFY(!w->pathTableView->selectionModel()->hasSelection());
    }

    void clearedBoxClosesWithoutStarting()
    {
        FinishRecorder delegate;
        auto w = shown(&delegate);
        // click() sends the signals a user's click would, which setChecked() would not do in full.
        w->checkBox->click();
        QVERIFY(!w->computerNameTextField->isEnabled());
        QVERIFY(!w->accessCodeTextField->isEnabled());
        QVERIFY(!w->folderTypeSelection->isEnabled());
        // The choice is stored at the click itself, before Done is pressed.
        QVERIFY(info()->disableAgent());
        // Read from the defaults directly, to show that the value got past the settings object.
        QVERIFY(UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("DisableAgent")));
        w->doneButton->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(delegate.finished, 1);
        QVERIFY(!manager()->isRegistered());
        // Done hands the name to the manager when it starts the agent, so an empty name shows no
        // start was tried.
        QVERIFY(manager()->name().isEmpty());

        // Checking it again switches the agent back on.
        auto again = shown();
        // Two clicks bring the box back to how it opened. The mark ends up cleared, so the window
        // has to open checked even though the agent is stored as disabled.
        again->checkBox->click();
        again->checkBox->click();
        QVERIFY(!info()->disableAgent());
    }

    void folderChoiceIsStoredAsItChanges()
    {
        info()->setPreferencesFolders({folder(QStringLiteral("/srv/kept"))});
        auto w = shown();
        w->allFoldersButtonCell->click();
        // All folders stores the empty list: every folder.
        QVERIFY(!info()->hasFolders());
        QCOMPARE(w->pathTableView->rowCount(), 0);
        QVERIFY(!w->pathAddButton->isEnabled());

        w->specificFoldersButtonCell->click();
        QVERIFY(w->pathAddButton->isEnabled());
        // Going back to specific folders does not bring back the folder dropped by the choice of
        // all folders.
        QVERIFY(!info()->hasFolders());
        // The second path ends in a slash; it must be stored without it and still get the name
        // "two".
        w->addChosenFolders({QStringLiteral("/srv/one"), QStringLiteral("/srv/two/")});
        QCOMPARE(info()->getPreferencesFolders(),
                 (PZAgentInformation::FolderList{folder(QStringLiteral("/srv/one")), folder(QStringLiteral("/srv/two"))}));

        // Remove works on the selected row and stays disabled until there is one.
        w->pathTableView->selectRow(0);
        QVERIFY(w->pathRemoveButton->isEnabled());
        w->pathRemoveButton->click();
        QCOMPARE(info()->getPreferencesFolders(), PZAgentInformation::FolderList{folder(QStringLiteral("/srv/two"))});
    }

    void specificFoldersWithoutAFolderShareNothing()
    {
        FinishRecorder delegate;
        auto w = shown(&delegate);
        w->specificFoldersButtonCell->click();
        QVERIFY(!info()->hasFolders());
        // Done would share every folder through the empty list: it is refused.
        w->doneButton->click();
        QVERIFY(w->isVisible());
        QCOMPARE(delegate.finished, 0);
        QCOMPARE(w->errorTextField->text(), w->folderSelectionDescription->text());
        // The refusal comes before the manager is given a name, so nothing was started.
        QVERIFY(manager()->name().isEmpty());
    }

    void doneStartsWithTheDefaultNameAndKeepsTheWindowOnFailure()
    {
        FinishRecorder delegate;
        auto w = shown(&delegate);
        // A cleared name falls back to the default one, whereas a cleared access code stays empty.
        w->computerNameTextField->clear();
        w->accessCodeTextField->clear();
        w->doneButton->click();
        // The local variable hides the accessor of the same name, hence the explicit this.
        PZAgentManager* manager = this->manager();
        QCOMPARE(manager->name(), PZSetUpAgentWindowController::defaultComputerName());
        QVERIFY(manager->passcode().isEmpty());
        // While the request runs the cover is a child of the window; once it has failed the cover
        // has no parent.
        QVERIFY(w->progressCoverView() && w->progressCoverView()->parentWidget() == w.get());
        // The cover is no blank veil: its spinner turns while the request runs.
        const auto* spinner = qobject_cast<PZSpinningIndicatorView*>(w->progressCoverView()->progressIndicator());
        QVERIFY(spinner && spinner->isVisible() && spinner->isAnimating());
        // Without a session the SDK refuses the start; the message shows as it came.
        QTRY_COMPARE_WITH_TIMEOUT(w->errorTextField->text(), QStringLiteral("Invalid request."), 5000);
        QVERIFY(w->isVisible());
        QVERIFY(!w->progressCoverView()->parentWidget());
        QCOMPARE(delegate.finished, 0);

        w->computerNameTextField->setText(QStringLiteral("Studio"));
        w->accessCodeTextField->setText(QStringLiteral("123456"));
        // A second try from the same window must replace the name and code left by the first.
        w->doneButton->click();
        QCOMPARE(manager->name(), QStringLiteral("Studio"));
        QCOMPARE(manager->passcode(), QStringLiteral("123456"));
        QTRY_COMPARE_WITH_TIMEOUT(w->errorTextField->text(), QStringLiteral("Invalid request."), 5000);
    }

    void theBusyCoverGoesWithTheWindow_data()
    {
        QTest::addColumn<bool>("whileShown");
        QTest::newRow("after the start failed") << false;
        QTest::newRow("while the start runs") << true;
    }
    void theBusyCoverGoesWithTheWindow()
    {
        QFETCH(bool, whileShown);
        // QPointer turns null when the cover is destroyed, which lets the check after the block
        // tell whether it outlived the window.
        QPointer<PZProgressCoverView> cover;
        {
            auto w = shown();
            w->doneButton->click();
            cover = w->progressCoverView();
            QVERIFY(cover && cover->parentWidget() == w.get());
            if (!whileShown) {
                QTRY_COMPARE_WITH_TIMEOUT(w->errorTextField->text(), QStringLiteral("Invalid request."), 5000);
                // Without a parent the cover is out of reach of Qt's deletion of children, so the
                // window has to delete it by itself. In the other row it is still a child.
                QVERIFY(!cover->parentWidget());
            }
        }
        QVERIFY(!cover);
    }

    void startSuccessClosesTheWindow()
    {
        FinishRecorder delegate;
        auto w = shown(&delegate);
        // The manager's callbacks are called directly, so no request is needed. Registration is
        // only the first step and leaves the window open; the started agent closes it and tells
        // the delegate once.
        w->agentManagerRegisterSuccess(manager(), QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        QVERIFY(w->isVisible());
        w->agentManagerStartAgentSuccess(manager(), QStringLiteral("QOAGENT0A1B2C3D4E5F"));
        QVERIFY(!w->isVisible());
        QCOMPARE(delegate.finished, 1);
    }
};

QTEST_MAIN(tst_SetUpAgentWindow)
#include "tst_SetUpAgentWindow.moc"
