#include "Popup/PZStatusItemPopupTopViewController.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSearchField.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"
#include "Popup/PZStatusItemPopupViewController.h"

#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kSearchFieldWidth = 60;
constexpr int kSearchFieldTrail = 15;
constexpr int kCancelWidth = 60;

QString text(const char* key) { return localizedString(QString::fromUtf8(key)); }

}  // namespace

PZStatusItemPopupTopViewController::PZStatusItemPopupTopViewController(
    PZStatusItemPopupViewControllerDelegate* mainViewDelegate, QWidget* parent)
    : QWidget(parent)
    , m_mainPopupViewController(new PZStatusItemPopupViewController())
    , m_globalSearchView(new QWidget())
    , m_toolbarView(new QWidget(this))
    , m_logoButton(new PZCursorButton(m_toolbarView))
    , m_optionsPopButton(new QToolButton(m_toolbarView))
    , m_optionsMenu(new QMenu(this))
    , m_searchField(new PZSearchField(m_toolbarView))
    , m_cancelSearchButton(new PZCursorButton(m_toolbarView))
    , m_contentView(new QWidget(this))
{
    m_mainPopupViewController->setDelegate(mainViewDelegate);

    m_markAllReadMenuItem = m_optionsMenu->addAction(text("Mark All As Read"));
    m_optionsMenu->addSeparator();
    m_preferenceMenuItem = m_optionsMenu->addAction(text("Preferences..."));
    m_aboutMenuItem = m_optionsMenu->addAction(text("About Ravelo"));
    m_optionsMenu->addSeparator();
    m_logoutMenuItem = m_optionsMenu->addAction(text("Logout"));
    m_quitMenuItem = m_optionsMenu->addAction(text("Quit Ravelo"));
    connect(m_markAllReadMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::makeAllRead);
    connect(m_preferenceMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::openPreference);
    connect(m_aboutMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::showAbout);
    connect(m_logoutMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::logout);
    connect(m_quitMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::quit);
    m_optionsPopButton->setMenu(m_optionsMenu);
    m_optionsPopButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsPopButton->setText(QStringLiteral("\u2699"));

    m_cancelSearchButton->setText(text("Cancel"));
    m_cancelSearchButton->hide();
    connect(m_cancelSearchButton, &QAbstractButton::clicked, this,
            &PZStatusItemPopupTopViewController::cancelSearchButtonClick);

    m_logoButton->setIcon(QPixmap::fromImage(Bundle::image(QStringLiteral("ravelo_logo"))));
    m_logoButton->setIconSize(QSize(24, 24));
    m_logoButton->setFlat(true);
    connect(m_logoButton, &QAbstractButton::clicked, this, &PZStatusItemPopupTopViewController::logoButtonClick);

    m_searchField->setPlaceholderText(QString());
    m_searchField->setClearButtonEnabled(true);

    QPalette toolbar = m_toolbarView->palette();
    toolbar.setColor(QPalette::Window, ColorPlenzo::plenzoBackgroundColorStyle2());
    m_toolbarView->setPalette(toolbar);
    m_toolbarView->setAutoFillBackground(true);
    m_toolbarView->setFixedHeight(kToolbarHeight);

    m_queryStartTimer.setSingleShot(true);
    m_queryStartTimer.setInterval(kQueryDelayMs);
    connect(&m_queryStartTimer, &QTimer::timeout, this, &PZStatusItemPopupTopViewController::startNewSearchQuery);
    connect(m_searchField, &QLineEdit::textEdited, this, &PZStatusItemPopupTopViewController::searchTextDidChange);

    // Queued: the focus change finishes before the toolbar moves.
    NotificationCenter::defaultCenter()->addObserver(
        this, PZSearchField::kControlDidBecomeFirstResponderNotification,
        [this](const Notification&) {
            QTimer::singleShot(0, this, &PZStatusItemPopupTopViewController::enterSearchMode);
        },
        m_searchField);

    auto* contentLayout = new QVBoxLayout(m_contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbarView);
    layout->addWidget(m_contentView, 1);

    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(PZStatusItemPopupViewController::kWidth, 360);
    layoutToolbar(false);
    switchToMainPopupView();
}

void PZStatusItemPopupTopViewController::layoutToolbar(bool searching)
{
    const int w = width();
    const int h = kToolbarHeight;
    m_logoButton->setGeometry(10, (h - 28) / 2, 28, 28);
    m_optionsPopButton->setGeometry(44, (h - 24) / 2, 28, 24);
    if (searching) {
        const int trail = kCancelWidth + 20;
        m_searchField->setGeometry(20, (h - 24) / 2, w - trail - 20, 24);
        m_cancelSearchButton->setGeometry(w - kCancelWidth - 10, (h - 24) / 2, kCancelWidth, 24);
    } else {
        m_searchField->setGeometry(w - kSearchFieldTrail - kSearchFieldWidth, (h - 24) / 2, kSearchFieldWidth, 24);
    }
    m_logoButton->setVisible(!searching);
    m_optionsPopButton->setVisible(!searching);
    m_cancelSearchButton->setVisible(searching);
}

void PZStatusItemPopupTopViewController::cleanup()
{
    m_searchField->clear();
    m_searchContentKey.clear();
    m_mainPopupViewController->cleanup();
}

void PZStatusItemPopupTopViewController::makeAllRead()
{
    m_mainPopupViewController->makeAllRead();
    emit allMarkedRead();
}

void PZStatusItemPopupTopViewController::logoButtonClick()
{
    if (m_delegate)
        m_delegate->statusItemPopupTopViewControllerOpenWebContent(this);
    emit openWebContent();
}

void PZStatusItemPopupTopViewController::enterSearchMode()
{
    if (!m_searchContentKey.isEmpty())
        m_searchField->setText(m_searchContentKey);
    layoutToolbar(true);
    m_searchField->setPlaceholderText(text("Search"));
    switchToGlobalSearchView();
}

void PZStatusItemPopupTopViewController::cancelSearchButtonClick()
{
    backToMainPopupView();
}

void PZStatusItemPopupTopViewController::backToMainPopupView()
{
    m_searchField->setPlaceholderText(QString());
    m_searchField->clear();
    m_searchField->clearFocus();
    layoutToolbar(false);
    switchToMainPopupView();
}

void PZStatusItemPopupTopViewController::searchTextDidChange()
{
    // Each keystroke moves the start to a full delay from now.
    m_queryStartTimer.start();
}

void PZStatusItemPopupTopViewController::startNewSearchQuery()
{
    const QString key = m_searchField->text();
    m_searchContentKey = key;
    emit searchContentForKey(key);
    if (!key.isEmpty()) {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        QStringList recents = defaults->stringArrayForKey(kRecentsKey);
        recents.append(key);
        defaults->setObject(recents, kRecentsKey);
    }
    m_queryStartTimer.stop();
}

void PZStatusItemPopupTopViewController::switchToMainPopupView()
{
    switchTo(m_mainPopupViewController, ShowModeTimeline);
}

void PZStatusItemPopupTopViewController::switchToGlobalSearchView()
{
    switchTo(m_globalSearchView, ShowModeSearch);
}

void PZStatusItemPopupTopViewController::switchTo(QWidget* target, qint64 mode)
{
    if (m_currentView == target)
        return;
    m_showMode = mode;
    auto* layout = m_contentView->layout();
    if (m_currentView) {
        layout->replaceWidget(m_currentView, target);
        m_currentView->hide();
        target->show();
        if (target == m_mainPopupViewController)
            m_mainPopupViewController->updateContentSize();
    } else {
        layout->addWidget(target);
        target->show();
    }
    m_currentView = target;
}
