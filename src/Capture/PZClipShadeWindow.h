#pragma once
// A frameless window over one whole screen, above everything, holding the crop
// overlay. Where no compositor blends translucent windows (a bare X server),
// it shows a dimmed picture of the screen taken just before it appeared, with
// the selection undimmed, so the user still sees what is under the shade.
#include <QImage>
#include <QPointer>
#include <QWidget>

class FNResizeableCropOverlayView;
class QScreen;

class PZClipShadeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZClipShadeWindow(QScreen* screen, QWidget* parent = nullptr);
    ~PZClipShadeWindow() override;

    FNResizeableCropOverlayView* cropOverlayView() const { return m_overlay; }
    QScreen* targetScreen() const { return m_screen; }
    // True when the window paints the picture of the screen itself.
    bool paintsBackdrop() const { return m_paintsBackdrop; }
    QImage backdrop() const { return m_backdrop; }

    // Shows the window, makes it key and brings it to the front.
    void makeKeyAndOrderFront();
    quint32 windowNumber() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintOverlayWithBackdrop();

    QPointer<QScreen> m_screen;
    FNResizeableCropOverlayView* m_overlay;
    QImage m_backdrop;
    bool m_paintsBackdrop = false;
};
