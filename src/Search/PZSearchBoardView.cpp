/*
 * Shows a binder row whose picture place holds either a cover or a group picture, with an expand
 * button at the end. The group picture and the spinner are made on first need and then reused. The
 * expansion state passed to showState decides which of button and spinner is visible.
 */
#include "Search/PZSearchBoardView.h"

#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZSearchDisclosurePicture.h"

#include <QHBoxLayout>
#include <QStackedLayout>

namespace {

constexpr int kButtonSide = 22;
constexpr int kImageSide = 16;

}  // namespace

// The base is built first and takes the empty widget, so pictureView() can already be the cover's
// parent in the initialisers.
PZSearchBoardView::PZSearchBoardView(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchBoardCell"), new QWidget, false, parent)
    , m_cover(new PZCoverImageView(pictureView()))
    , m_more(new PZCursorButton(this))
{
    // One square place: the cover and the group picture take turns in it.
    auto* pictures = new QStackedLayout(pictureView());
    // Without margins the stacked pictures fill the whole square.
    pictures->setContentsMargins(0, 0, 0, 0);
    m_cover->setFixedSize(kPictureSide, kPictureSide);
    pictures->addWidget(m_cover);
    m_more->setFlat(true);
    m_more->setFixedSize(kButtonSide, kButtonSide);
    m_more->setIconSize(QSize(kImageSide, kImageSide));
    m_more->setButtonCursor(QCursor(Qt::PointingHandCursor));
    rowLayout()->addWidget(m_more);
    // Starting with no expansion hides the button and makes no spinner, as hideSpinner passes over
    // a null one.
    showState(PZGlobalSearchResultItem::NoExpansion);
}

void PZSearchBoardView::setPicture(const QImage& cover)
{
    m_cover->showCoverImage(cover);
    static_cast<QStackedLayout*>(pictureView()->layout())->setCurrentWidget(m_cover);
}

void PZSearchBoardView::showMembers(const QList<MemberPicture>& members)
{
    // Made for the private conversations only: most rows never need one.
    if (!m_group) {
        m_group = new UWGroupChatPicView(pictureView());
        m_group->setFixedSize(kPictureSide, kPictureSide);
        pictureView()->layout()->addWidget(m_group);
    }
    // The group picture is reused, so members of an earlier call are dropped before the new ones
    // are added.
    m_group->reset();
    for (const MemberPicture& member : members)
        m_group->addImage(member.image, QString(), member.online);
    m_group->updateLayout();
    static_cast<QStackedLayout*>(pictureView()->layout())->setCurrentWidget(m_group);
}

PZSpinningIndicatorView* PZSearchBoardView::spinner()
{
    // Made at the first search of the binder: most rows never spin.
    if (!m_progress) {
        m_progress = new PZSpinningIndicatorView(this);
        m_progress->setFixedSize(16, 16);
        // Inserted at the button's index, the spinner sits just before it and appears in its place
        // while the button is hidden.
        rowLayout()->insertWidget(rowLayout()->indexOf(m_more), m_progress);
    }
    return m_progress;
}

void PZSearchBoardView::hideSpinner()
{
    if (m_progress) {
        m_progress->stopAnimation();
        m_progress->hide();
    }
}

// A state not listed below leaves button and spinner as they were. The picture is set before the
// button is shown.
void PZSearchBoardView::showState(qint64 state)
{
    auto setImage = [this](const QString& name, bool open) {
        m_more->setProperty("imageName", name);
        m_more->setText(QString());
        m_more->setIcon(PZSearchDisclosurePicture::icon(name, open, kImageSide));
    };
    switch (state) {
    case PZGlobalSearchResultItem::NoExpansion:
        m_more->hide();
        hideSpinner();
        break;
    case PZGlobalSearchResultItem::Collapsed:
        setImage(QStringLiteral("search_collapse"), false);
        m_more->show();
        hideSpinner();
        break;
    case PZGlobalSearchResultItem::Searching:
        m_more->hide();
        // This is the one state that calls spinner(), and so the one that can create it.
        spinner()->show();
        spinner()->startAnimation();
        break;
    case PZGlobalSearchResultItem::Expanded:
        setImage(QStringLiteral("search_expand"), true);
        m_more->show();
        hideSpinner();
        break;
    default:
        break;
    }
}
