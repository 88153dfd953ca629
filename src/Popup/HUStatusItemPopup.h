#pragma once
// The application's icon in the tray and the popover it opens: three looks
// (normal, highlighted while the popover is open, disabled), a spinner while
// the session connects, a short text beside the icon (the unread count), and
// the popover placed under the icon or at the pointer.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Popup/HUStatusItemPopupDelegate.h"

#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class Popover;
class QTimer;
class StatusItem;

class HUStatusItemPopup : public QObject {
    Q_OBJECT
public:
    HUStatusItemPopup(QWidget* viewController, const QImage& image, const QImage& alternateImage,
                      const QImage& disableImage, const QImage& reminderImage, QObject* parent = nullptr);
    explicit HUStatusItemPopup(QWidget* viewController, QObject* parent = nullptr);
    HUStatusItemPopup(QWidget* viewController, const QImage& image, QObject* parent = nullptr);
    HUStatusItemPopup(QWidget* viewController, const QImage& image, const QImage& alternateImage,
                      QObject* parent = nullptr);
    ~HUStatusItemPopup() override;

    // The popover's content; the popover owns it and deletes the one before.
    void setViewController(QWidget* viewController);
    QWidget* viewController() const { return m_viewController; }
    void setContentSize(const QSize& size);

    void setEnable(bool enable);
    bool isEnable() const { return m_enable; }
    bool isActive() const { return m_active; }
    bool isRefreshing() const { return m_refresh; }

    void showPopover();
    void showPopoverAnimated(bool animated);
    void hidePopover();

    void startRefreshWithImages(const QList<QImage>& images);
    void stopRefresh();

    // The unread text beside the icon, and the normal icon.
    void updateText(const QString& text, const QImage& image);
    void setImage(const QImage& image);
    void setAlternateImage(const QImage& image);
    void setDisableImage(const QImage& image);
    void updateImage(const QImage& image);
    void startReminder();
    void stopReminder();
    bool isReminderShown() const { return m_reminderShown; }

    bool animated() const { return m_animated; }
    void setAnimated(bool animated) { m_animated = animated; }
    QImage image() const { return m_image; }
    QImage alternateImage() const { return m_alternateImage; }
    QImage disableImage() const { return m_disableImage; }
    // The image the icon shows now (a spinner frame while it spins).
    QImage shownImage() const { return m_shownImage; }
    QString text() const { return m_text; }
    StatusItem* statusItem() const { return m_statusItem; }
    Popover* popover() const { return m_popover; }
    int statusItemLength() const { return m_length; }
    int viewWidth() const { return m_viewWidth; }

    // Not owned; a QObject delegate is dropped when it is destroyed.
    void setDelegate(HUStatusItemPopupDelegate* delegate);
    HUStatusItemPopupDelegate* delegate() const;
    // Shown on a middle click, and by a tray host that shows the item's menu
    // itself; not owned.
    void setMenu(QMenu* menu);

    // The popover window takes focus only while it is being shown, so its
    // search field gets the typing then and never steals it otherwise. Any
    // other window may take focus.
    static bool shouldBecomeKeyWindow();
    bool canBecomeKeyWindow(const QWidget* window) const;
    // The spinner's frame index, shared by every run in the process.
    static int refreshCounter();

    void mouseDown();

private:
    void clicked(Qt::MouseButton button, const QPoint& globalPos);
    void refreshImages();
    void updateViewFrame();
    void redraw();
    void push();
    void popoverDidClose();
    void focusContent();
    void showNewImage();

    QPointer<QWidget> m_viewController;
    Popover* m_popover = nullptr;
    StatusItem* m_statusItem = nullptr;
    QImage m_image;
    QImage m_alternateImage;
    QImage m_disableImage;
    QImage m_reminderImage;
    QImage m_shownImage;
    QString m_text;
    QList<QImage> m_refreshImages;
    QTimer* m_refreshTimer = nullptr;
    PZDelegatePointer<HUStatusItemPopupDelegate> m_delegate;
    QPointer<QMenu> m_menu;
    int m_length = 22;
    int m_viewWidth = 22;
    bool m_enable = false;
    bool m_active = false;
    bool m_animated = false;
    bool m_refresh = false;
    bool m_reminderShown = false;
};
