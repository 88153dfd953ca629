/*
 * Builds a dialog that offers a version with Later and Install buttons, and centres it on the
 * primary screen. The constructor makes all the widgets, so the version can be set before or after
 * showing. Dismissing the dialog becomes a click on Later, so a listener on that button hears
 * both, while m_closing holds that click back when the code itself takes the window away.
 */
#include "SelfUpgrade/PZUpgradeWarningWindowController.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "SelfUpgrade/PZUpgradeBackView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

PZUpgradeWarningWindowController::PZUpgradeWarningWindowController(QObject* parent)
    : QObject(parent)
{
    // The controller is no widget and cannot be the dialog's parent, so the destructor deletes it;
    // the label and buttons go with it as its children.
    m_window = new QDialog;
    m_window->setWindowTitle(localizedString(QStringLiteral("Update")));
    auto* back = new PZUpgradeBackView(m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 20, 20, 16);
    m_warningTextField = new QLabel(m_window);
    m_warningTextField->setWordWrap(true);
    m_warningTextField->setStyleSheet(QStringLiteral("color: white;"));
    m_warningTextField->setMinimumWidth(320);
    layout->addWidget(m_warningTextField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_laterButton = new QPushButton(localizedString(QStringLiteral("Later")), m_window);
    m_installButton = new QPushButton(localizedString(QStringLiteral("Install")), m_window);
    // An auto-default button takes over Return while it has focus; without this, tabbing to Later
    // would move Return away from Install.
    m_laterButton->setAutoDefault(false);
    buttons->addWidget(m_laterButton);
    buttons->addWidget(m_installButton);
    layout->addLayout(buttons);
    // The back view is not in the layout, so stacking order alone keeps it behind the label and
    // buttons.
    back->lower();
    // Escape and the title bar's close button end the dialog as rejected.
    connect(m_window, &QDialog::rejected, this, [this] {
        if (!m_closing)
            m_laterButton->click();
    });
    windowDidLoad();
}

PZUpgradeWarningWindowController::~PZUpgradeWarningWindowController()
{
    m_closing = true;
    delete m_window;
}

QString PZUpgradeWarningWindowController::warningText(const QString& version)
{
    return StringFormat::fill(
        localizedString(QStringLiteral("Plenzo %@ is available, do you want to install the updates now?")), version);
}

void PZUpgradeWarningWindowController::setUpgradedVersion(const QString& version)
{
    m_upgradedVersion = version;
    m_warningTextField->setText(warningText(version));
}

void PZUpgradeWarningWindowController::windowDidLoad()
{
    m_installButton->setDefault(true);
    m_installButton->setFocus();
    m_warningTextField->setText(warningText(m_upgradedVersion));
}

void PZUpgradeWarningWindowController::showWindow()
{
    // The size must be settled before the move, because centring works from the frame's width and
    // height.
    m_window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_installButton->setFocus();
}

void PZUpgradeWarningWindowController::close()
{
    m_closing = true;
    if (m_window)
        m_window->hide();
}
