/*
 * Keeps the newest frame of a pushed stream and cuts the wanted rectangle from it on request.
 * Frames enter through deliver, possibly on another thread, and leave through capture; m_lock
 * guards m_frame, m_rect and m_changed between them. m_changed is also the gate: while it is
 * empty, deliver drops what comes. start therefore sets this state before it opens the stream, and
 * stop closes the stream before clearing it.
 */
#include "Capture/Recording/PZStreamFrameSource.h"

#include <QMutexLocker>
#include <QPainter>

PZStreamFrameSource::PZStreamFrameSource(const QRect& area, Opener open, Closer close)
    : m_area(area)
    , m_open(std::move(open))
    , m_close(std::move(close))
{
}

PZStreamFrameSource::~PZStreamFrameSource()
{
    stop();
}

bool PZStreamFrameSource::start(const QRect& rect, const QList<quint32>&, std::function<void()> changed,
                                QString* error)
{
    if (rect.isEmpty() || !m_open) {
        if (error)
            *error = QStringLiteral("no stream of the screen");
        return false;
    }
    {
        QMutexLocker locker(&m_lock);
        m_rect = rect;
        m_changed = std::move(changed);
        m_frame = QImage();
    }
    QString why;
    if (!m_open([this](const QImage& frame) { deliver(frame); }, &why)) {
        QMutexLocker locker(&m_lock);
        m_changed = nullptr;
        if (error)
            *error = why.isEmpty() ? QStringLiteral("the stream of the screen did not open") : why;
        return false;
    }
    // Set only on success, so a stop after a failed start does not call the closer.
    m_running = true;
    return true;
}

void PZStreamFrameSource::deliver(const QImage& frame)
{
    std::function<void()> report;
    {
        QMutexLocker locker(&m_lock);
        if (!m_changed)
            return;
        m_frame = frame;
        report = m_changed;
    }
    // Called outside the lock, because the mutex is not recursive and the callback may come back
    // into capture or hasPicture.
    report();
}

QImage PZStreamFrameSource::capture()
{
    QImage frame;
    QRect rect;
    {
        QMutexLocker locker(&m_lock);
        frame = m_frame;
        rect = m_rect;
    }
    // Until the first frame there is nothing to show.
    if (frame.isNull())
        return {};
    return cut(frame, m_area, rect);
}

bool PZStreamFrameSource::hasPicture() const
{
    QMutexLocker locker(&m_lock);
    return !m_frame.isNull();
}

void PZStreamFrameSource::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // After the close no frame comes any more.
    if (m_close)
        m_close();
    // Taken only after the close: a closer that waits for a running deliver would otherwise hang,
    // as deliver needs this lock.
    QMutexLocker locker(&m_lock);
    m_changed = nullptr;
    m_frame = QImage();
}

QRect PZStreamFrameSource::frameRect(const QRect& rect, const QRect& area, const QSize& framePixels)
{
    if (area.isEmpty() || framePixels.isEmpty())
        return rect.translated(-area.topLeft());
    // A 2000x1000 frame of a 1000x500 area at the origin has scale 2, so a 100x50 rectangle at
    // (10, 20) becomes 200x100 at (20, 40). Fractional results grow outwards to whole pixels.
    const qreal sx = qreal(framePixels.width()) / area.width();
    const qreal sy = qreal(framePixels.height()) / area.height();
    return QRectF((rect.x() - area.x()) * sx, (rect.y() - area.y()) * sy, rect.width() * sx, rect.height() * sy)
        .toAlignedRect();
}

QImage PZStreamFrameSource::cut(const QImage& frame, const QRect& area, const QRect& rect)
{
    const QRect inFrame = frameRect(rect, area, frame.size());
    if (inFrame.size() != rect.size()) {
        QImage part(inFrame.size(), QImage::Format_RGB32);
        part.fill(Qt::black);
        QPainter painter(&part);
        painter.drawImage(QPoint(0, 0), frame, inFrame);
        painter.end();
        return part.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (frame.rect().contains(inFrame))
        return frame.copy(inFrame).convertToFormat(QImage::Format_RGB32);
    // The rectangle sticks out of the frame here. One that starts 10 pixels left of it gets 10
    // black columns, and the frame's first column lands at x = 10.
    QImage result(rect.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.drawImage(QPoint(0, 0), frame, inFrame);
    return result;
}
