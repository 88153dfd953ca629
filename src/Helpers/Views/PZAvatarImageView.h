#pragma once
// One person's picture as a circle in a thin white ring, with a presence dot
// at its lower right. Laid out as a square of the view's width, anchored at the
// bottom left whatever the height.
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QWidget>

class PZAvatarImageView : public QWidget {
    Q_OBJECT

public:
    // Geometry in Qt coordinates for a view of the given width and height.
    struct Layout {
        QRectF border;
        QRectF avator;
        qreal avatorRadius = 0;
        QRectF presence;
    };
    static Layout layoutForSize(qreal width, qreal height);

    explicit PZAvatarImageView(QWidget* parent = nullptr);

    QImage avatorImage() const { return m_avatorImage; }
    void setAvatorImage(const QImage& image);
    void setPhotoFromImage(const QImage& image) { setAvatorImage(image); }
    // A local file is read; anything else (none, a web address) shows the default picture.
    void setPhotoFromUrl(const QUrl& url);

    bool online() const { return m_online; }
    void setOnline(bool online);
    bool hideBorder() const { return m_hideBorder; }
    void setHideBorder(bool hide);
    bool showUserProfile() const { return m_showUserProfile; }
    void setShowUserProfile(bool show);
    bool isPresenceVisible() const { return m_presenceVisible; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString email() const { return m_email; }
    void setEmail(const QString& email) { m_email = email; }
    // A pop-over somebody else opened; closed when the mouse leaves.
    QWidget* profilePopover() const { return m_profilePopover; }
    void setProfilePopover(QWidget* popover) { m_profilePopover = popover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_avatorImage;
    QImage m_presenceImage;
    bool m_online = false;
    bool m_presenceVisible = true;
    bool m_hideBorder = false;
    bool m_showUserProfile = false;
    QString m_name;
    QString m_email;
    QPointer<QWidget> m_profilePopover;
};
