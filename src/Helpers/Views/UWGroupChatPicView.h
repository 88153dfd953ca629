/*
 * Keeps the pictures, their online flags and the look settings apart from the four slots that are
 * derived from them for painting. The inline setters store their value without asking for a
 * repaint, so a change shows when a layout or another repaint follows. The list and slot accessors
 * return references into the view, which change with it and must not outlive it.
 */
#pragma once
// The picture of a chat built from up to four members' pictures, each a circle
// with a presence dot when that member is online. Filled by reset(), one
// addImage() per member, then updateLayout(). Top-left coordinates.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>

class UWGroupChatPicView : public QWidget {
    Q_OBJECT

public:
    // What paintEvent() needs to draw one picture, with geometry in widget coordinates. A default
    // slot is hidden, so a fresh view paints no pictures.
    struct Slot {
        bool hidden = true;
        QRectF frame;
        qreal cornerRadius = 0;
        qreal borderWidth = 0;
        // Higher values are painted later, on top; equal ones keep slot order.
        qreal zPosition = 0;
        QImage image;
        bool presenceHidden = true;
        QRectF presenceFrame;
        // Sorted together with the slots' own z positions, so a raised slot can cover a
        // neighbour's dot.
        qreal presenceZPosition = 0;
    };

    explicit UWGroupChatPicView(QWidget* parent = nullptr);

    void setup();
    // The initials are not drawn.
    void addImage(const QImage& image, const QString& initials, bool onLineState);
    void addImageURL(const QUrl& url, const QString& initials);
    void reset();
    void resetLayers();
    void updateLayout();
    void addInitials(const QString& initials);
    QImage imageFromText(const QString& text, const QSizeF& canvasSize, qreal fontSize) const;
    static QColor randomColor();

    const QList<QImage>& images() const { return m_images; }
    const QList<bool>& presences() const { return m_presences; }
    // Slots 0 to 3 (the first to fourth picture).
    const Slot& imageLayer(int index) const { return m_slots.at(size_t(index)); }

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }
    qreal borderWidth() const { return m_borderWidth; }
    // resetLayers() copies the width into the slots, so a new value reaches the circles at the
    // next layout.
    void setBorderWidth(qreal width) { m_borderWidth = width; }
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color) { m_shadowColor = color; }
    QSizeF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QSizeF& offset) { m_shadowOffset = offset; }
    qreal shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(qreal blur) { m_shadowBlur = blur; }
    quint64 totalEntries() const { return m_totalEntries; }
    quint64 totalCount() const { return m_totalCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSlot(int index, const QRectF& frame);
    void updatePresenceLayout(int index);

    QList<QImage> m_images;
    // Indexed like m_images; showSlot() reads both lists at the same index.
    QList<bool> m_presences;
    std::array<Slot, 4> m_slots;
    QImage m_presenceImage;
    QColor m_borderColor;
    qreal m_borderWidth = 0;
    QColor m_shadowColor;
    QSizeF m_shadowOffset;
    qreal m_shadowBlur = 2.0;
    quint64 m_totalEntries = 0;
    quint64 m_totalCount = 0;
};
