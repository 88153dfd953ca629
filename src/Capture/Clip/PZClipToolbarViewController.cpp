/*
 * Builds two buttons side by side and passes their clicks on. Each click reaches a method of this
 * widget, which calls the delegate with the widget itself as argument, or does nothing when no
 * delegate is set.
 */
#include "Capture/Clip/PZClipToolbarViewController.h"

#include "Capture/Clip/PZClipToolbarViewControllerDelegate.h"
#include "Helpers/Categories/ButtonTextColor.h"
#include "Platform/LocalizedString.h"

#include <QPushButton>

namespace {

QPushButton* makeButton(const QString& key, int x, QWidget* parent)
{
    auto* button = new QPushButton(localizedString(key), parent);
    button->setGeometry(x, 0, PZClipToolbarViewController::kButtonWidth, PZClipToolbarViewController::kButtonHeight);
    button->setFlat(true);
    // An explicit cursor, since a widget without one shows its parent's.
    button->setCursor(Qt::ArrowCursor);
    // A click or Tab leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // Our own dark button face; the title colour comes from the palette below.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(20, 20, 20, 215); border: 1px solid rgba(255, 255, 255, 60);"
        " border-radius: 4px; font-size: 13px; }"
        "QPushButton:pressed { background: rgba(0, 130, 213, 230); }"));
    ButtonTextColor::setTextColor(button, Qt::white);
    return button;
}

}  // namespace

PZClipToolbarViewController::PZClipToolbarViewController(QWidget* parent)
    : QWidget(parent)
    , m_clipScreenAreaButton(makeButton(QStringLiteral("Clip Screen Area"), 0, this))
    , m_clipScreenFullButton(makeButton(QStringLiteral("Clip Full Screen"), kButtonWidth + kButtonGap, this))
{
    // Qt does not fill the widget's background, so the gap between the buttons is left unpainted.
    setAttribute(Qt::WA_NoSystemBackground);
    // 2 * 129 + 10 = 268 wide: the second button starts at 139 and ends exactly at the right edge.
    resize(2 * kButtonWidth + kButtonGap, kButtonHeight);
    connect(m_clipScreenAreaButton, &QPushButton::clicked, this, &PZClipToolbarViewController::clipScreenAreaButtonClick);
    connect(m_clipScreenFullButton, &QPushButton::clicked, this, &PZClipToolbarViewController::clipScreenFullButtonClick);
}

PZClipToolbarViewController::~PZClipToolbarViewController() = default;

void PZClipToolbarViewController::clipScreenAreaButtonClick()
{
    if (m_delegate)
        m_delegate->clipToolbarViewControllerClipScreenArea(this);
}

void PZClipToolbarViewController::clipScreenFullButtonClick()
{
    if (m_delegate)
        m_delegate->clipToolbarViewControllerClipScreenFull(this);
}
