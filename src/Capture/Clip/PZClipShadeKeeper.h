#pragma once
// The shade windows of the last clip, hidden, for the next one: a window shown
// again paints into the buffer it had, already in memory on both sides of the
// X connection, where a new window pays for a fresh screen-sized buffer. They
// go once no clip came for as long as the grab's idle memory stays, or when
// the screens they were made for have changed.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class PZClipShadeWindow;
class QScreen;

class PZClipShadeKeeper : public QObject {
    Q_OBJECT
public:
    explicit PZClipShadeKeeper(QObject* parent = nullptr);
    ~PZClipShadeKeeper() override;

    // Hides `shades` and keeps them; `shades` is left empty.
    void keep(QList<PZClipShadeWindow*>& shades);
    // The kept shades, one for each of `screens` in their order with fresh
    // overlays, or none when they do not fit these screens (they are let go of).
    QList<PZClipShadeWindow*> take(const QList<QScreen*>& screens);
    // Lets go of the kept shades now.
    void release();

    QList<PZClipShadeWindow*> keptShades() const;

private:
    QList<QPointer<PZClipShadeWindow>> m_kept;
    QTimer m_idle;
};
