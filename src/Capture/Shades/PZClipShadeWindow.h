#pragma once
// A frameless window over one whole screen, above everything, holding the crop
// overlay. Where no compositor blends translucent windows (a bare X server),
// it shows a dimmed picture of the screen taken just before it appeared, with
// the selection undimmed, so the user still sees what is under the shade; a
// clip under such a shade is cut from that picture. Its first frame the X
// server draws: the screen is copied into the server's memory before the
// window maps and dimmed in place once it has, and the picture is fetched
// from that copy when it is first needed (the first paint, or a clip before);
// before that the selection's frame is drawn from the part it covers alone.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>

class FNResizeableCropOverlayView;
class ServerScreenCopy;

class PZClipShadeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZClipShadeWindow(QScreen* screen, QWidget* parent = nullptr);
    ~PZClipShadeWindow() override;

    FNResizeableCropOverlayView* cropOverlayView() const { return m_overlay; }
    QScreen* targetScreen() const { return m_screen; }
    // True when the window paints the picture of the screen itself.
    bool paintsBackdrop() const { return m_paintsBackdrop; }
    QImage backdrop() const;
    // Shows `picture` (opaque) rather than take one as it first shows: a shade
    // that takes over from another over the same screen shows what that one did.
    void setBackdrop(const QImage& picture);
    // The part of the picture it shows that lies under `rect` (global); null
    // when it shows none or `rect` leaves its screen.
    QImage pictureOf(const QRect& rect) const;

    // Has the server start copying the screen for the next show, where the
    // shade would take its picture from such a copy: the server copies while
    // the shade is being set up, and the show only waits for the rest.
    void startScreenCopy();
    // Shows the window, makes it key and brings it to the front.
    void makeKeyAndOrderFront();
    quint32 windowNumber() const;
    // Lets the pointer through to the windows below (a recording goes on under it).
    void setIgnoresMouseEvents(bool ignore);
    bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }
    // Cuts `rect` (window coordinates) out of the window, so that what lies
    // below shows live there and the window covers none of it; a null rect
    // makes it whole again.
    void setUncoveredRect(const QRect& rect);
    // Whether the window, made earlier, can shade `screen` as it is now: the
    // same screen, frame and kind of compositing as when it was made.
    bool fitsScreen(QScreen* screen) const;
    // A fresh overlay with no selection in place of the old one, for a window
    // shown again.
    void resetOverlay();
    // Takes shades off the screens, their pictures let go of, and waits until
    // the server has taken them away; the windows stay for a later show.
    static void hideShades(const QList<PZClipShadeWindow*>& shades);
    // The same, and the shades are deleted later.
    static void removeShades(QList<PZClipShadeWindow*>& shades);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeKeyboard();
    // Whether showing now would take the picture from a copy in the server:
    // no compositor, no picture yet, and no memory a recent clip left.
    bool takesServerCopy() const;
    void makeOverlay();
    // The picture of the screen taken at once, the shade not yet mapped.
    void takeScreenNow();
    // The server's dimmed frame on the window just mapped, the selection clear.
    void showServerFrame();
    // Paints the part of the window the selection's frame and hint cover,
    // from that part of the picture alone, and writes it straight into the
    // window: the selection shows with its frame before the first paint has
    // fetched the whole picture, which then paints the same there.
    void showSelectionFirst();
    // Fetches the picture from the server's copy, if one is held; meanwhile
    // the pages of `buffer` (the window's, or null) are taken.
    void takePicture(QImage* buffer) const;
    // The backdrop from `fetch` (as served, top byte unset), the pages of
    // `buffer` (or null) taken meanwhile.
    void fetchBackdrop(const std::function<QImage()>& fetch, QImage* buffer) const;
    // Sets the top byte of the backdrop's pixels, which its grab leaves to
    // whoever hands the picture on: the shade's paint only reads the colours.
    void makeBackdropOpaque() const;
    // The window's buffer when the backdrop can be painted straight into it.
    QImage* windowBuffer();
    void paintOverlayWithBackdrop(const QRegion& region);

    QPointer<QScreen> m_screen;
    FNResizeableCropOverlayView* m_overlay;
    mutable QImage m_backdrop;
    mutable std::unique_ptr<ServerScreenCopy> m_serverCopy;
    // Whether the server dims the window as it maps, and has done so.
    bool m_serverDims = false;
    bool m_serverFrameShown = false;
    mutable bool m_backdropOpaque = true;
    bool m_paintsBackdrop = false;
    bool m_ignoresMouseEvents = false;
};
