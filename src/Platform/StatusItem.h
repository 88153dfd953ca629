#pragma once
// The application's item in the system tray: an icon drawn from an image and a
// short text beside it, a tool tip, an enabled/disabled and a highlighted look,
// and the clicks on it. Without a tray host the item lives in a small window at
// the top right of the screen (see unavailableReason()). The item made with the
// default constructor follows the tray host: into the tray whenever one runs,
// back to the window only while none does.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QMenu;
class QSystemTrayIcon;
class StatusItemWindow;

class StatusItem : public QObject {
    Q_OBJECT
public:
    enum class Backend { Tray,
                         Window };
    Q_ENUM(Backend)

    // Follows the tray host, checking once a second.
    explicit StatusItem(QObject* parent = nullptr);
    // Keeps the backend given.
    StatusItem(Backend backend, QObject* parent);
    ~StatusItem() override;

    // Either tray host: on X11 the owner of the screen's tray selection (Qt's
    // own answer stays "available" after the host has gone), or, on any
    // platform, a StatusNotifierItem host registered on the session bus.
    static bool isTrayAvailable();
    Backend backend() const { return m_backend; }
    // Why the tray is not used; empty when it is.
    QString unavailableReason() const { return m_reason; }

    void setImage(const QImage& image);
    void setText(const QString& text);
    void setImageAndText(const QImage& image, const QString& text);
    void setToolTip(const QString& toolTip);
    void setEnabled(bool enabled);
    void setHighlighted(bool highlighted);
    // Shown on a right click (the click is reported all the same); not owned.
    void setContextMenu(QMenu* menu);
    // The menu a StatusNotifierItem host shows itself, where it asks the item
    // for one (its right click); an embedded icon and the window keep their
    // clicks. The context menu, when set, comes first. Not owned.
    void setHostMenu(QMenu* menu);

    QImage image() const { return m_image; }
    QString text() const { return m_text; }
    QString toolTip() const { return m_toolTip; }
    bool isEnabled() const { return m_enabled; }
    bool isHighlighted() const { return m_highlighted; }

    void show();
    void hide();
    bool isVisible() const;
    // Whether the icon has been drawn once since it was first shown, and
    // whether a first drawing can be seen here at all: a tray that draws the
    // icon in another process never shows it to this one.
    bool hasBeenPainted() const { return m_painted; }
    bool canSeeFirstPaint() const;
    // Global rectangle of the icon on screen; empty when the tray does not tell.
    QRect geometry() const;
    // What a window opened from the icon hangs from: the icon where the tray
    // tells, else where a StatusNotifierItem host said it was clicked last,
    // else the top right corner of the primary screen (XWayland's pointer
    // is not where the user clicked a Wayland bar).
    QRect anchor() const;
    // The icon as drawn (image, then text beside it).
    QImage renderedImage() const { return m_rendered; }

    static constexpr int kIconHeight = 22;
    // For the window: the image, then the text beside it.
    static QImage compose(const QImage& image, const QString& text, bool enabled, bool highlighted,
                          qreal devicePixelRatio = 1.0);
    // For a tray slot: exactly the slot's size, the image scaled into it and the
    // text as a badge in its lower right, its font shrunk until it fits.
    static QImage composeForSlot(const QImage& image, const QString& text, bool enabled, bool highlighted,
                                 const QSize& slot, qreal devicePixelRatio = 1.0);
    // The slot the tray host gives (a standard slot until the icon is docked).
    QSize slotSize() const;

signals:
    // Every mouse press on the icon, left, right or middle.
    void clicked(Qt::MouseButton button, const QPoint& globalPos);
    // The item moved into the tray or out of it.
    void backendChanged(StatusItem::Backend backend);
    // Once, on the loop's turn after the icon was first drawn.
    void firstPainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void build(Backend backend);
    void followTrayHost();
    QMenu* trayMenu() const;

    Backend m_backend = Backend::Window;
    QString m_reason;
    QImage m_image;
    QString m_text;
    QString m_toolTip;
    bool m_enabled = true;
    bool m_highlighted = false;
    QImage m_rendered;
    bool m_shown = false;
    bool m_painted = false;
    bool m_watchingPaint = false;
    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_hostMenu;
    bool m_servedByHost = false;
    QSize m_slot;
    std::optional<QPoint> m_hostPoint;
    QSystemTrayIcon* m_tray = nullptr;
    StatusItemWindow* m_window = nullptr;
};
