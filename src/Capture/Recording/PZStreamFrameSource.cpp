#include "Capture/Recording/PZStreamFrameSource.h"

#include <QMutexLocker>
#include <QPainter>

PZStreamFrameSource::PZStreamFrameSource(const QPoint& origin, Opener open, Closer close)
    : m_origin(origin)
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
    return cut(frame, m_origin, rect);
}

void PZStreamFrameSource::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // After the close no frame comes any more.
    if (m_close)
        m_close();
    QMutexLocker locker(&m_lock);
    m_changed = nullptr;
    m_frame = QImage();
}

QImage PZStreamFrameSource::cut(const QImage& frame, const QPoint& origin, const QRect& rect)
{
    const QRect inFrame = rect.translated(-origin);
    if (frame.rect().contains(inFrame))
        return frame.copy(inFrame).convertToFormat(QImage::Format_RGB32);
    QImage result(rect.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.drawImage(QPoint(0, 0), frame, inFrame);
    return result;
}
