#pragma once
// The shade over one screen: dims everything but the selection, which the user
// moves by dragging inside it and resizes by a handle or the band around it.
// The owner's toolbar sits inside the selection's bottom edge.
#include "Capture/FNCropSelection.h"

#include <QPointer>
#include <QWidget>

class FNCropBorderView;
class QLabel;

class FNResizeableCropOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit FNResizeableCropOverlayView(QWidget* parent = nullptr);
    ~FNResizeableCropOverlayView() override;

    // `rect` in bottom-left view coordinates; builds the selection once.
    void showCropOverlayWithFrame(const QRectF& rect, QWidget* toolbar);

    QWidget* contentView() const { return m_contentView; }
    FNCropBorderView* cropBorderView() const { return m_borderView; }
    QLabel* indicatorField() const { return m_indicatorField; }
    QWidget* toolbarView() const { return m_toolbarView; }

    // The border's frame, bottom-left view coordinates.
    QRectF contentFrame() const { return m_selection.borderFrame(); }
    void setContentFrame(const QRectF& frame);
    qreal overlayAlpha() const { return m_overlayAlpha; }
    void setOverlayAlpha(qreal alpha);
    QSizeF cropSize() const { return m_cropSize; }
    int corpRectMode() const { return m_selection.mode(); }

signals:
    // A right-button release anywhere on the overlay.
    void cancelSelected(FNResizeableCropOverlayView* overlay);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addContentViews();
    void pressAt(const QPointF& widgetPoint);
    void dragTo(const QPointF& widgetPoint);
    void applyBorderFrame(const QRectF& frame);
    void placeSubviews();
    void resetToolBarFrame();
    void resetIndicatorField();
    QSizeF hintTextSize() const;

    FNCropSelection m_selection;
    QRectF m_initialContentRect;
    QSizeF m_cropSize;
    qreal m_overlayAlpha = 0.5;
    QWidget* m_contentView = nullptr;
    FNCropBorderView* m_borderView = nullptr;
    QPointer<QWidget> m_toolbarView;
    QLabel* m_indicatorField = nullptr;
};
