#pragma once
// Pictures of every screen at once, as the session gives them: read from the
// X server, or taken through the Screenshot portal in a Wayland session. The
// answer always comes later, on the main thread, one picture per screen.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QScreen>
#include <QString>

class ScreenPictureSource : public QObject {
    Q_OBJECT
public:
    // The source of this session's kind.
    static ScreenPictureSource* forSession(QObject* parent = nullptr);

    // Starts taking them; a call while they are being taken is served by that answer.
    virtual void take() = 0;

signals:
    void taken(const QHash<QScreen*, QImage>& pictures);
    void failed(const QString& reason);

protected:
    using QObject::QObject;
};
