#pragma once
// A push button that draws its own title and image: the title in its text
// colour (the palette's when none is set) and both moved by edge insets.
#include "Helpers/Views/PZEdgeInsets.h"

#include <QColor>
#include <QPushButton>

class PZButton : public QPushButton {
    Q_OBJECT
public:
    explicit PZButton(QWidget* parent = nullptr);
    explicit PZButton(const QString& title, QWidget* parent = nullptr);

    // None of the setters asks for a redraw: callers set them before showing.
    void setTextColor(const QColor& color) { m_textColor = color; }
    QColor textColor() const { return m_textColor; }
    void setTexteEdgeInsets(const PZEdgeInsets& insets) { m_texteEdgeInsets = insets; }
    PZEdgeInsets texteEdgeInsets() const { return m_texteEdgeInsets; }
    void setImageEdgeInsets(const PZEdgeInsets& insets) { m_imageEdgeInsets = insets; }
    PZEdgeInsets imageEdgeInsets() const { return m_imageEdgeInsets; }
    // Beside the title (before it), or behind it, the title drawn over the image.
    enum class ImagePosition { Leading,
                               Behind };
    void setImagePosition(ImagePosition position) { m_imagePosition = position; }
    ImagePosition imagePosition() const { return m_imagePosition; }

    // Where the title and the image are drawn, before and after the insets.
    struct ContentFrames {
        QRectF title;
        QRectF image;
    };
    ContentFrames contentFrames() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_textColor;
    PZEdgeInsets m_texteEdgeInsets;
    PZEdgeInsets m_imageEdgeInsets;
    ImagePosition m_imagePosition = ImagePosition::Leading;
};
