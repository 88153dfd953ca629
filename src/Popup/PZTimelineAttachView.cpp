#include "Popup/PZTimelineAttachView.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Platform/Bundle.h"

#include <QLinearGradient>
#include <QPainter>

QRect PZTimelineAttachView::frameFor(const QRect& statusBarFrame, int bottomConstant)
{
    return QRect(statusBarFrame.left(), statusBarFrame.top() - kHeight - bottomConstant, statusBarFrame.width(),
                 kHeight);
}

PZTimelineAttachView::PZTimelineAttachView(QWidget* parent)
    : QWidget(parent)
    , m_tooltip(new QLabel(this))
{
    m_tooltip->setTextFormat(Qt::PlainText);
    m_tooltip->setAlignment(Qt::AlignCenter);
    QPalette palette = m_tooltip->palette();
    palette.setColor(QPalette::WindowText, ColorPlenzo::plenzoBlueColor());
    m_tooltip->setPalette(palette);
}

QRectF PZTimelineAttachView::lineRect(const QSizeF& bounds)
{
    // 1 point high, 10 in from each side, along the bottom edge.
    return QRectF(10, bounds.height() - 1, bounds.width() - 20, 1);
}

void PZTimelineAttachView::paintEvent(QPaintEvent*)
{
    if (m_backgroundImage.isNull())
        m_backgroundImage = Bundle::image(QStringLiteral("bottom_bar__attach_bg"));
    QPainter painter(this);
    painter.drawImage(rect(), m_backgroundImage);
    const QRectF line = lineRect(QSizeF(size()));
    QLinearGradient gradient(line.topLeft(), line.topRight());
    QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    QColor clear = grey;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.35, grey);
    gradient.setColorAt(0.65, grey);
    gradient.setColorAt(1.0, clear);
    painter.fillRect(line, gradient);
}

void PZTimelineAttachView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tooltip->setGeometry(rect().adjusted(10, 0, -10, -1));
}
