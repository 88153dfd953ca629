#pragma once
// A popover: a frameless top-level window that shows one content widget under
// an anchor rectangle (a tray icon) or at the pointer, and closes when the user
// clicks outside it or the application loses focus. A click outside is used
// up by the closing, so a click on the anchor never reopens it at once.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class EventMonitor;

class Popover : public QWidget {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);
    ~Popover() override;

    // The popover takes ownership; the previous content is deleted.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }
    void setContentSize(const QSize& size);
    QSize contentSize() const { return m_contentSize; }

    // An empty anchor places the popover at the pointer. Showing it while it is
    // shown only moves it.
    void showRelativeTo(const QRect& anchor);
    void hidePopover();
    bool isShown() const { return isVisible(); }
    // The frame showRelativeTo would use now.
    QRect frameForAnchor(const QRect& anchor) const;

signals:
    void willShow();
    void didShow();
    void didClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void closed();

    void showOutsideCatcher();

    QPointer<QWidget> m_content;
    // On a Wayland desktop only: see showOutsideCatcher().
    QPointer<QWidget> m_outside;
    QSize m_contentSize{320, 480};
    EventMonitor* m_focusMonitor = nullptr;
    bool m_open = false;
};
