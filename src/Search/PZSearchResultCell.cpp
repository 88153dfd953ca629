#include "Search/PZSearchResultCell.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

PZSearchResultCell::PZSearchResultCell(const QString& identifier, bool withPicture, bool withSecondLine, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_text(new QLabel(this))
{
    setObjectName(identifier);
    m_layout->setContentsMargins(8, 4, 8, 4);
    if (withPicture) {
        m_picture = new QLabel(this);
        m_picture->setFixedSize(28, 28);
        m_picture->setScaledContents(true);
        m_layout->addWidget(m_picture);
    }
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(m_text);
    if (withSecondLine) {
        m_second = new QLabel(this);
        m_second->setTextFormat(Qt::PlainText);
        m_second->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont small = m_second->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        m_second->setFont(small);
        lines->addWidget(m_second);
    }
    m_layout->addLayout(lines, 1);
}

void PZSearchResultCell::setPicture(const QImage& image)
{
    if (m_picture)
        m_picture->setPixmap(QPixmap::fromImage(image));
}
