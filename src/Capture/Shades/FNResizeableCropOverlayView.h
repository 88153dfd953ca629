#pragma once
// The shade over one screen: dims everything but the selection, which the user
// moves by dragging inside it and resizes by a handle or the band around it.
// The owner's toolbar sits inside the selection's bottom edge. The overlays
// made around a given rectangle, a process's first window or a size dim
// nothing and carry no toolbar.
#include "Capture/Shades/FNCropSelection.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class FNCropBorderView;
class QLabel;

class FNResizeableCropOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit FNResizeableCropOverlayView(QWidget* parent = nullptr);
    // `frame` in the parent's coordinates, `initialContentRect` in bottom-left view coordinates.
    FNResizeableCropOverlayView(const QRect& frame, const QRectF& initialContentRect, QWidget* parent = nullptr);
    // Around the first on-screen window of the process; empty when it has none.
    FNResizeableCropOverlayView(const QRect& frame, qint32 processId, QWidget* parent = nullptr);
    // Around an empty rectangle; the size is only kept.
    FNResizeableCropOverlayView(const QRect& frame, const QSizeF& initialContentSize, QWidget* parent = nullptr);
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
    QSizeF initialContentSize() const { return m_initialContentSize; }
    qint32 initialPid() const { return m_initialPid; }
    QList<QVariantMap> windowList() const { return m_windowArray; }
    // Kept for an owner that shows a menu over the overlay; the overlay itself never reads it.
    bool menuVisible() const { return m_menuVisible; }
    void setMenuVisible(bool visible) { m_menuVisible = visible; }
    // A border frame held to the minimum side and to this overlay (see FNCropSelection).
    QRectF preventBorderFrameFromGettingTooSmallOrTooBig(const QRectF& frame) const;

    // A spinner in the middle of the selection as it is now; it does not follow later moves.
    void showOrHiddenProgressIndicator(bool show);
    QWidget* progressIndicator() const { return m_progressIndicator; }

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
    QSizeF m_initialContentSize;
    QRectF m_initialContentRect;
    qint32 m_initialPid = 0;
    QList<QVariantMap> m_windowArray;
    QPointer<QWidget> m_progressIndicator;
    QSizeF m_cropSize;
    qreal m_overlayAlpha = 0.5;
    bool m_menuVisible = false;
    QWidget* m_contentView = nullptr;
    FNCropBorderView* m_borderView = nullptr;
    QPointer<QWidget> m_toolbarView;
    QLabel* m_indicatorField = nullptr;
};
