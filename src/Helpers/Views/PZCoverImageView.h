#pragma once
// A binder's cover picture, slightly rounded, over a placeholder that shows
// until a cover is given and wherever the cover is transparent.
#include <QImage>
#include <QRectF>
#include <QWidget>

class PZCoverImageView : public QWidget {
    Q_OBJECT

public:
    explicit PZCoverImageView(QWidget* parent = nullptr);

    // Drawn at the view's size, cropped to fill; a null image shows the placeholder alone.
    void showCoverImage(const QImage& image);
    QImage coverImage() const { return m_cover; }
    // A square of the view's width less 2, 1 point in from the bottom left.
    QRectF coverImageFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_placeholder;
    QImage m_cover;
};
