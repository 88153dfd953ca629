#include "Capture/Clip/FNToolbarView.h"

#include "Capture/Shades/FNCropCoordinates.h"
#include "Helpers/Categories/ButtonTextColor.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"

#include <QPushButton>

FNToolbarView::FNToolbarView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_NoSystemBackground);
    m_laidOutWidth = width();
    m_clipAreaButton = makeButton(QStringLiteral("Clip Screen Area"), 0);
    m_clipFullButton = makeButton(QStringLiteral("Clip Full Screen"), kFullButtonX);
}

FNToolbarView::~FNToolbarView() = default;

QPushButton* FNToolbarView::makeButton(const QString& key, int x)
{
    auto* button = new QPushButton(localizedString(key), this);
    // (x, 0) from the toolbar's bottom left.
    button->setGeometry(
        FNCropCoordinates::viewToWidget(QRectF(x, 0, kButtonWidth, kButtonHeight), height()).toRect());
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QString image = Bundle::imageResourcePath(QStringLiteral("black_button"));
    // The image behind the title; a dark face of our own while the bundle has none.
    button->setStyleSheet(image.isEmpty()
                              ? QStringLiteral("QPushButton { background: rgb(30, 30, 30); border: none; }")
                              : QStringLiteral("QPushButton { border-image: url(%1); border: none; }").arg(image));
    ButtonTextColor::setTextColor(button, Qt::white);
    button->show();
    return button;
}

void FNToolbarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Flexible left and bottom margins: the distances to the right and top
    // edges stay. A hidden toolbar hears of its resizes only when shown.
    const int dx = width() - m_laidOutWidth;
    m_laidOutWidth = width();
    for (QPushButton* button : {m_clipAreaButton, m_clipFullButton})
        button->move(button->x() + dx, button->y());
}
