/*
 * Lays out the common row: an optional fixed-size picture, then one or two lines of text, with
 * room for widgets that subclasses add at the end. setPicture finds out at run time which kind of
 * picture widget it has to fill.
 */
#include "Search/PZSearchResultCell.h"

#include "Helpers/Views/PZAvatarImageView.h"
#include "Helpers/Views/PZCoverImageView.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

PZSearchResultCell::PZSearchResultCell(const QString& identifier, QWidget* picture, bool withSecondLine, QWidget* parent,
                                       int pictureSide)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_picture(picture)
    , m_text(new QLabel(this))
{
    setObjectName(identifier);
    m_layout->setContentsMargins(8, 4, 8, 4);
    // With no picture the text starts at the left margin.
    if (m_picture) {
        m_picture->setParent(this);
        m_picture->setFixedSize(pictureSide, pictureSide);
        m_layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    }
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Clicks on the text pass through to the widget beneath.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(m_text);
    // Otherwise m_second stays null, so callers of secondTextField() must expect that.
    if (withSecondLine) {
        m_second = new QLabel(this);
        m_second->setTextFormat(Qt::PlainText);
        m_second->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont small = m_second->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        m_second->setFont(small);
        lines->addWidget(m_second);
    }
    // The text takes all spare width, which pushes widgets added later to the right edge.
    m_layout->addLayout(lines, 1);
}

// The two special picture types are tried before the plain label. Without a picture every cast
// gives null and the image is dropped.
void PZSearchResultCell::setPicture(const QImage& image)
{
    if (auto* avatar = qobject_cast<PZAvatarImageView*>(m_picture))
        avatar->setAvatorImage(image);
    else if (auto* cover = qobject_cast<PZCoverImageView*>(m_picture))
        cover->showCoverImage(image);
    else if (auto* label = qobject_cast<QLabel*>(m_picture))
        label->setPixmap(QPixmap::fromImage(image));
}
