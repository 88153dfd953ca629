/*
 * Fills a 120 by 30 widget with one button and passes its clicks to a delegate. The constructor
 * builds and connects everything; a click then runs startNoteButtonClick, which hands the delegate
 * this widget as the sender.
 */
#include "Capture/Record/PZRecordToolbarViewController.h"

#include "Capture/Record/PZRecordToolbarViewControllerDelegate.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/LocalizedString.h"

#include <QLabel>

PZRecordToolbarViewController::PZRecordToolbarViewController(QWidget* parent)
    : QWidget(parent)
    , m_startNoteButton(new PZButton(localizedString(QStringLiteral("Start Record")), this))
    , m_startNoteTextField(new QLabel(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(kWidth, kHeight);
    // A child hidden explicitly stays hidden when its parent is shown, so the label needs its own
    // show() to appear.
    m_startNoteTextField->hide();

    m_startNoteButton->setGeometry(0, 0, kWidth, kHeight);
    m_startNoteButton->setAccessibleName(m_startNoteButton->text());
    m_startNoteButton->setFlat(true);
    m_startNoteButton->setCursor(Qt::ArrowCursor);
    // A click does not move the keyboard focus to the button.
    m_startNoteButton->setFocusPolicy(Qt::NoFocus);
    // Our own dark face, as the clip toolbar's buttons.
    m_startNoteButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(20, 20, 20, 215); border: 1px solid rgba(255, 255, 255, 60);"
        " border-radius: 4px; font-size: 13px; }"
        "QPushButton:pressed { background: rgba(201, 51, 20, 230); }"));
    m_startNoteButton->setTextColor(Qt::white);
    m_startNoteButton->setTexteEdgeInsets({1, 5, 0, 0});
    connect(m_startNoteButton, &QPushButton::clicked, this, &PZRecordToolbarViewController::startNoteButtonClick);
}

PZRecordToolbarViewController::~PZRecordToolbarViewController()
{
    PZ_LOG_ENTRY();
}

void PZRecordToolbarViewController::startNoteButtonClick()
{
    // Without a delegate the click is dropped, so setDelegate has to come before the user can
    // press.
    if (auto* delegate = m_delegate.get())
        delegate->recordToolbarViewControllerStartNote(this);
}
