/*
 * Drives the popover between its timeline and its search results. Focus in the search field starts
 * a toolbar animation, and only the end of that animation swaps the view below; cancelling runs
 * the same path back, while closing or signing in jumps there without animating. Typing restarts a
 * timer whose timeout hands the text to the results view, which calls back for the spinner and the
 * height. The field's trail and width are the shared state from which the toolbar is laid out, and
 * keys that were searched wait in a list until a low-priority event saves them.
 */
#include "Popup/PZStatusItemPopupTopViewController.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZGridView.h"
#include "Helpers/Views/PZSearchField.h"
#include "Helpers/Views/SearchFieldSpinner.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Popup/PZSearchRecents.h"
#include "Platform/UserDefaults.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"
#include "Popup/PZStatusItemPopupViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Posted behind a query's paint.
const QEvent::Type kSaveRecentsEvent = QEvent::Type(QEvent::registerEventType());

constexpr int kControlHeight = 24;

QString text(const char* key) { return localizedString(QString::fromUtf8(key)); }

}  // namespace

PZStatusItemPopupTopViewController::PZStatusItemPopupTopViewController(
    NotificationCenter* center, UserDefaults* defaults, PZStatusItemPopupViewControllerDelegate* mainViewDelegate,
    PZGlobalSearchResultViewControllerActionDelegate* globalSearchViewDelegate, QWidget* parent)
    : QWidget(parent)
    , m_center(center)
    , m_defaults(defaults)
    , m_mainPopupViewController(new PZStatusItemPopupViewController())
    , m_globalSearchViewController(
          new PZGlobalSearchResultViewController(std::make_unique<PZGlobalSearchSdkSource>(), globalSearchViewDelegate, this))
    , m_toolbarView(new QWidget(this))
    , m_logoButton(new PZCursorButton(m_toolbarView))
    , m_optionsPopButton(new QToolButton(m_toolbarView))
    , m_gridView(new PZGridView(m_toolbarView))
    , m_optionsMenu(new QMenu(this))
    , m_searchField(new PZSearchField(center, m_toolbarView))
    , m_cancelSearchButton(new PZCursorButton(m_toolbarView))
    , m_contentView(new QWidget(this))
{
    m_mainPopupViewController->setDelegate(mainViewDelegate);
    // The timeline was created without a parent, so this is where it gains an owner. Both views
    // are hidden explicitly, so showing the popover does not reveal them; switchTo shows the one
    // that is wanted.
    m_mainPopupViewController->setParent(m_contentView);
    m_mainPopupViewController->hide();
    m_globalSearchViewController->setParent(m_contentView);
    m_globalSearchViewController->hide();

    m_markAllReadMenuItem = m_optionsMenu->addAction(text("Mark All As Read"));
    m_optionsMenu->addSeparator();
    m_preferenceMenuItem = m_optionsMenu->addAction(text("Preferences..."));
    m_aboutMenuItem = m_optionsMenu->addAction(text("About Ravelo"));
    m_optionsMenu->addSeparator();
    m_logoutMenuItem = m_optionsMenu->addAction(text("Logout"));
    m_quitMenuItem = m_optionsMenu->addAction(text("Quit Ravelo"));
    connect(m_markAllReadMenuItem, &QAction::triggered, this, &PZStatusItemPopupTopViewController::makeAllRead);
    connect(m_preferenceMenuItem, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->statusItemPopupTopViewControllerOpenPreference(this);
    });
    connect(m_aboutMenuItem, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->statusItemPopupTopViewControllerAbout(this);
    });
    connect(m_logoutMenuItem, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->statusItemPopupTopViewControllerLogout(this);
    });
    connect(m_quitMenuItem, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->statusItemPopupTopViewControllerClose(this);
    });
    m_optionsPopButton->setMenu(m_optionsMenu);
    m_optionsPopButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsPopButton->setText(QStringLiteral("\u2699"));

    m_cancelSearchButton->setText(text("Cancel"));
    m_cancelSearchButton->hide();
    // Cancel never takes the focus: hiding it focused would hand the focus to
    // the search field, which enters search mode again. The logo keeps it, so
    // an opening popover does not focus the field without a click.
    m_cancelSearchButton->setFocusPolicy(Qt::NoFocus);
    connect(m_cancelSearchButton, &QAbstractButton::clicked, this,
            &PZStatusItemPopupTopViewController::cancelSearchButtonClick);

    m_logoButton->setIcon(QPixmap::fromImage(Bundle::image(QStringLiteral("ravelo_logo"))));
    m_logoButton->setIconSize(QSize(24, 24));
    m_logoButton->setFlat(true);
    connect(m_logoButton, &QAbstractButton::clicked, this, &PZStatusItemPopupTopViewController::logoButtonClick);

    // The narrow field has no placeholder; enterSearchMode sets one when the field has reached its
    // full width.
    m_searchField->setPlaceholderText(QString());
    m_searchField->setClearButtonEnabled(true);

    QPalette toolbar = m_toolbarView->palette();
    toolbar.setColor(QPalette::Window, ColorPlenzo::plenzoBackgroundColorStyle2());
    m_toolbarView->setPalette(toolbar);
    m_toolbarView->setAutoFillBackground(true);
    m_toolbarView->setFixedHeight(kToolbarHeight);

    m_queryStartTimer.setSingleShot(true);
    // The pause as long as it says: a coarse one may end 12 ms early or late.
    m_queryStartTimer.setTimerType(Qt::PreciseTimer);
    m_queryStartTimer.setInterval(kQueryDelayMs);
    connect(&m_queryStartTimer, &QTimer::timeout, this, &PZStatusItemPopupTopViewController::startNewSearchQuery);
    // textEdited reports only the user's edits, so the setText and clear calls in this class do
    // not start a query.
    connect(m_searchField, &QLineEdit::textEdited, this, &PZStatusItemPopupTopViewController::searchTextDidChange);

    // Queued: the focus change finishes before the toolbar moves.
    m_center->addObserver(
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
    layoutToolbar();
    // No view is current yet, so this only inserts and shows the timeline, without asking for a
    // resize.
    switchToMainPopupView();
}

PZStatusItemPopupTopViewController::~PZStatusItemPopupTopViewController()
{
    // Qt discards events still posted to a destroyed object, so keys waiting for their save event
    // would be lost without this call. It also means the defaults must still exist here.
    saveRecents();
    // The observer's callback captures this object and must not outlive it.
    m_center->removeObserver(this);
    // The results view is a child widget, deleted by the QWidget base after this class's own part
    // is gone. Clearing the delegate keeps it from calling back into that part.
    m_globalSearchViewController->setUIDelegate(nullptr);
}

void PZStatusItemPopupTopViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutToolbar();
}

// The toolbar has no layout object: the left controls sit at fixed places and the field is
// measured from the right edge. In a bar 400 wide the resting field starts at 400 - 15 - 60 = 325.
// Controls 24 high in the 45 high bar get y = 10, by integer division.
void PZStatusItemPopupTopViewController::layoutToolbar()
{
    // Before the layout has given the toolbar a width, the whole view's width stands in for it.
    const int w = m_toolbarView->width() > 0 ? m_toolbarView->width() : width();
    const int h = kToolbarHeight;
    const int y = (h - kControlHeight) / 2;
    m_logoButton->setGeometry(10, (h - 28) / 2, 28, 28);
    m_optionsPopButton->setGeometry(44, y, 28, kControlHeight);
    m_gridView->setGeometry(78, y, 1, kControlHeight);
    m_searchField->setGeometry(w - m_searchFieldTrail - m_searchFieldWidth, y, m_searchFieldWidth, kControlHeight);
    m_cancelSearchButton->setGeometry(w - kCancelWidth - 10, y, kCancelWidth, kControlHeight);
}

void PZStatusItemPopupTopViewController::setTimelineControlsVisible(bool visible)
{
    m_logoButton->setVisible(visible);
    m_optionsPopButton->setVisible(visible);
    m_gridView->setVisible(visible);
}

QParallelAnimationGroup* PZStatusItemPopupTopViewController::startToolbarAnimation()
{
    // One toolbar move at a time: a new one starts from where the last stopped.
    if (m_toolbarAnimation) {
        // Stopping a running group before its end does not emit finished, so the interrupted move
        // never runs its handler and cannot switch to a view that is no longer wanted.
        m_toolbarAnimation->stop();
        m_toolbarAnimation->deleteLater();
    }
    // Returned unstarted: the caller adds its animations, connects finished and then starts it.
    // The QPointer becomes null by itself once the group is deleted.
    m_toolbarAnimation = new QParallelAnimationGroup(this);
    return m_toolbarAnimation;
}

void PZStatusItemPopupTopViewController::animateSearchFieldTrail(QParallelAnimationGroup* group, int to)
{
    auto* animation = new QVariantAnimation(group);
    animation->setDuration(kAnimationDurationMs);
    // Starting at the present value, not at a resting one, lets a move that interrupts another go
    // on without a jump.
    animation->setStartValue(m_searchFieldTrail);
    animation->setEndValue(to);
    // Each step stores the value before laying out, so a resize in mid-animation places the field
    // from the same numbers.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_searchFieldTrail = value.toInt();
        layoutToolbar();
    });
    group->addAnimation(animation);
}

// Runs as long as the trail's animation and beside it. Each lays out the whole toolbar from both
// values, so their order within a step does not affect where the field ends up.
void PZStatusItemPopupTopViewController::animateSearchFieldWidth(QParallelAnimationGroup* group, int to)
{
    auto* animation = new QVariantAnimation(group);
    animation->setDuration(kAnimationDurationMs);
    animation->setStartValue(m_searchFieldWidth);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_searchFieldWidth = value.toInt();
        layoutToolbar();
    });
    group->addAnimation(animation);
}

QString PZStatusItemPopupTopViewController::searchContentKey() const
{
    return m_globalSearchViewController->searchContentKey();
}

void PZStatusItemPopupTopViewController::cleanup()
{
    // Clearing in code does not emit textEdited, so this starts no query.
    m_searchField->clear();
    m_mainPopupViewController->cleanup();
    m_globalSearchViewController->cleanup();
}

void PZStatusItemPopupTopViewController::signedIn()
{
    m_mainPopupViewController->reload();
    // The field leaves search mode too, so no old query stands over empty results.
    backToMainPopupView();
    // enterSearchMode refills the field from the results view's key, so emptying the field alone
    // would not forget the earlier search.
    m_globalSearchViewController->cleanup();
}

void PZStatusItemPopupTopViewController::makeAllRead()
{
    m_mainPopupViewController->makeAllRead();
    // Emitted after the timeline was told, so listeners act on a request already made.
    emit allMarkedRead();
}

void PZStatusItemPopupTopViewController::reloadTimeline()
{
    m_mainPopupViewController->reload();
}

void PZStatusItemPopupTopViewController::refreshTimeline()
{
    m_mainPopupViewController->refreshTimeline();
}

void PZStatusItemPopupTopViewController::hideAttachBar()
{
    m_mainPopupViewController->hideAttachBar();
}

PZTimelineModel* PZStatusItemPopupTopViewController::timelineModel() const
{
    return m_mainPopupViewController->model();
}

void PZStatusItemPopupTopViewController::logoButtonClick()
{
    if (m_delegate)
        m_delegate->statusItemPopupTopViewControllerOpenWebContent(this);
}

// Gaining focus while already in search mode is harmless: the animations run between equal values,
// and switchTo returns early because the results are already current.
void PZStatusItemPopupTopViewController::enterSearchMode()
{
    // Cancelling leaves the results view's key alone, so coming back to search shows the last
    // query in the field again.
    const QString key = m_globalSearchViewController->searchContentKey();
    if (!key.isEmpty())
        m_searchField->setText(key);
    const int w = m_toolbarView->width() > 0 ? m_toolbarView->width() : width();
    QParallelAnimationGroup* group = startToolbarAnimation();
    animateSearchFieldTrail(group, kCancelWidth + 20);
    // In a bar 400 wide the trail becomes 80 and the width 400 - 80 - 20 = 300, so the field spans
    // 20 to 320. The 80 left over hold the 60 wide Cancel button with 10 on either side.
    animateSearchFieldWidth(group, w - (kCancelWidth + 20) - 20);
    // Hidden at once, because the widening field passes over the place of these controls.
    setTimelineControlsVisible(false);
    // The group is still emitting its signal here, so it is deleted later and not directly. Cancel
    // appears only now, when the field has left its place.
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        group->deleteLater();
        m_searchField->setPlaceholderText(text("Search"));
        m_cancelSearchButton->show();
        switchToGlobalSearchView();
    });
    group->start();
}

// Leaves search mode with an animation. The results view keeps its key; only the field is emptied.
void PZStatusItemPopupTopViewController::cancelSearchButtonClick()
{
    SearchFieldSpinner::hideProgressIndicator(m_searchField);
    m_searchField->clear();
    // The field has to lose the focus here, or a later click on it would be no focus gain and
    // would not enter search mode again.
    m_searchField->clearFocus();
    m_searchField->setPlaceholderText(QString());
    QParallelAnimationGroup* group = startToolbarAnimation();
    animateSearchFieldTrail(group, kSearchFieldTrail);
    // The width snaps back while only the trail is animated: in a bar 400 wide the field jumps to
    // x = 260, then slides to 325. Snapping clears the left side for the controls that return at
    // the end.
    m_searchFieldWidth = kSearchFieldWidth;
    layoutToolbar();
    m_cancelSearchButton->hide();
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        group->deleteLater();
        setTimelineControlsVisible(true);
        switchToMainPopupView();
    });
    group->start();
}

// Reaches the same resting state as cancelSearchButtonClick, but within the call, so the timeline
// is current when it returns.
void PZStatusItemPopupTopViewController::backToMainPopupView()
{
    if (m_toolbarAnimation) {
        // A search move still under way would otherwise finish later, show Cancel and switch to
        // the results after this method had left them.
        m_toolbarAnimation->stop();
        m_toolbarAnimation->deleteLater();
    }
    m_searchField->setPlaceholderText(QString());
    SearchFieldSpinner::hideProgressIndicator(m_searchField);
    m_searchField->clear();
    // Set directly, since the stopped animation may have left both values anywhere between their
    // ends.
    m_searchFieldTrail = kSearchFieldTrail;
    m_searchFieldWidth = kSearchFieldWidth;
    layoutToolbar();
    m_cancelSearchButton->hide();
    setTimelineControlsVisible(true);
    m_searchField->clearFocus();
    switchToMainPopupView();
}

void PZStatusItemPopupTopViewController::searchTextDidChange()
{
    // Each keystroke moves the start to a full delay from now.
    m_queryStartTimer.start();
}

// An emptied field goes through here too: the results view and the signal's listeners receive the
// empty key, but it is not remembered.
void PZStatusItemPopupTopViewController::startNewSearchQuery()
{
    const QString key = m_searchField->text();
    m_globalSearchViewController->searchContentForKey(key);
    emit searchContentForKey(key);
    if (!key.isEmpty()) {
        // Saved once the results are painted: saving writes the settings
        // file and syncs it to disk, which would hold the paint back. Posted
        // at low priority, behind the paint's own request.
        if (m_unsavedRecents.isEmpty())
            QCoreApplication::postEvent(this, new QEvent(kSaveRecentsEvent), Qt::LowEventPriority);
        m_unsavedRecents << key;
    }
    m_queryStartTimer.stop();
}

bool PZStatusItemPopupTopViewController::event(QEvent* event)
{
    // Handled here and not passed on, since the type is registered for this class's own use; other
    // events take QWidget's normal path.
    if (event->type() == kSaveRecentsEvent) {
        saveRecents();
        return true;
    }
    return QWidget::event(event);
}

// Reached from the posted event and from the destructor; whichever comes second finds the list
// empty and writes nothing.
void PZStatusItemPopupTopViewController::saveRecents()
{
    if (m_unsavedRecents.isEmpty())
        return;
    QStringList recents = m_defaults->stringArrayForKey(kRecentsKey);
    // Added in the order they were searched, so the last one ends up newest. The whole batch costs
    // a single write to the defaults.
    for (const QString& key : std::as_const(m_unsavedRecents))
        recents = PZSearchRecents::adding(recents, key);
    m_unsavedRecents.clear();
    m_defaults->setObject(recents, kRecentsKey);
}

void PZStatusItemPopupTopViewController::globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*,
                                                                                       double height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Toolbar, results and one more pixel: a results height of 100 gives 45 + 100 + 1 = 146. On a
    // screen 1080 high the total is capped at 880; with no screen there is no cap.
    double wanted = m_toolbarView->height() + height + 1;
    if (screen)
        wanted = std::min(wanted, double(screen->geometry().height() - 200));
    const int w = m_toolbarView->width() > 0 ? m_toolbarView->width() : width();
    // This view does not resize itself: the delegate gets the wanted size, with the width
    // unchanged, and without a delegate the request is dropped.
    if (m_delegate)
        m_delegate->statusItemPopupTopViewControllerResizeContent(this, QSizeF(w, wanted));
}

void PZStatusItemPopupTopViewController::globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*)
{
    SearchFieldSpinner::showProgressIndicator(m_searchField);
}

void PZStatusItemPopupTopViewController::globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*)
{
    // The cancel and close paths hide the spinner as well, so this may find it already hidden.
    SearchFieldSpinner::hideProgressIndicator(m_searchField);
}

void PZStatusItemPopupTopViewController::switchToMainPopupView()
{
    switchTo(m_mainPopupViewController, ShowModeTimeline);
}

void PZStatusItemPopupTopViewController::switchToGlobalSearchView()
{
    switchTo(m_globalSearchViewController, ShowModeSearch);
}

// Keeps one child in the content layout and makes it the current one. Asking for the view already
// shown changes nothing and reports no height.
void PZStatusItemPopupTopViewController::switchTo(QWidget* target, qint64 mode)
{
    if (m_currentView == target)
        return;
    // Set before the size is reported below, so a delegate that reads showMode() during the resize
    // sees the new mode.
    m_showMode = mode;
    auto* layout = m_contentView->layout();
    if (m_currentView) {
        // The item that held the old view is ours to delete; the view stays.
        delete layout->replaceWidget(m_currentView, target);
        m_currentView->hide();
        target->show();
        // The two views want different heights, so the new one is asked to report its own once it
        // is in place.
        if (target == m_mainPopupViewController)
            m_mainPopupViewController->updateContentSize();
        else
            m_globalSearchViewController->resizeContentWindow();
    } else {
        // Taken when there is no current view: on the constructor's first call, or if the current
        // view was destroyed and the QPointer became null.
        layout->addWidget(target);
        target->show();
    }
    m_currentView = target;
}
