/*
 * Builds one tool button per segment and funnels every click through performClick(), which records
 * the segment and then emits the signal. Labels and images are set by segment index, and an index
 * outside the row is ignored.
 */
#include "WebClient/PZSegmentedControl.h"

#include "Platform/Bundle.h"

#include <QHBoxLayout>
#include <QToolButton>

PZSegmentedControl::PZSegmentedControl(int segmentCount, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < segmentCount; ++i) {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        // `i` is captured by value, so each button keeps its own index.
        connect(button, &QToolButton::clicked, this, [this, i] { performClick(i); });
        layout->addWidget(button);
        m_buttons.append(button);
        // Both lists grow together, so an index valid for a button is valid for its image name.
        m_imageNames.append(QString());
    }
}

void PZSegmentedControl::setLabel(int segment, const QString& label)
{
    if (QToolButton* b = button(segment)) {
        b->setText(label);
        b->setToolTip(label);
    }
}

void PZSegmentedControl::setImage(int segment, const QString& imageName)
{
    QToolButton* b = button(segment);
    if (!b)
        return;
    m_imageNames[segment] = imageName;
    const QPixmap pixmap = Bundle::pixmap(imageName);
    b->setIcon(QIcon(pixmap));
    // If the image cannot be loaded, the button falls back to its text label.
    b->setToolButtonStyle(pixmap.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

QString PZSegmentedControl::imageName(int segment) const
{
    return segment >= 0 && segment < m_imageNames.size() ? m_imageNames.at(segment) : QString();
}

QToolButton* PZSegmentedControl::button(int segment) const
{
    return segment >= 0 && segment < m_buttons.size() ? m_buttons.at(segment) : nullptr;
}

void PZSegmentedControl::performClick(int segment)
{
    // Stored before the signal, so a slot that asks for selectedSegment() gets the new one.
    m_selectedSegment = segment;
    emit clicked(segment);
}
