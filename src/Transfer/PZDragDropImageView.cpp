/*
 * Reduces a drag to a list of regular local files and keeps the last accepted drop. A drag that
 * enters with usable files turns the frame on, and leaving or dropping turns it off. An accepted
 * drop replaces the stored list and the icon before filesDropped goes out.
 */
#include "Transfer/PZDragDropImageView.h"

#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

PZDragDropImageView::PZDragDropImageView(QWidget* parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
}

QStringList PZDragDropImageView::localFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList files;
    for (const QUrl& url : data->urls()) {
        // One folder, missing path or remote address rejects the whole drag: two files plus a
        // folder give an empty list.
        if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

void PZDragDropImageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    m_highlight = true;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PZDragDropImageView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_highlight = false;
    update();
    QLabel::dragLeaveEvent(event);
}

void PZDragDropImageView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_highlight = false;
    update();
    // The paths are checked again here; an empty result keeps the earlier list and icon.
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    m_files = files;
    setPixmap(QFileIconProvider().icon(QFileInfo(files.first())).pixmap(64, 64));
    emit filesDropped(files);
}

void PZDragDropImageView::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!m_highlight)
        return;
    QPainter painter(this);
    QPen pen(Qt::gray);
    pen.setWidth(kFrameWidth);
    painter.setPen(pen);
    // The pen is centred on its line: at width 5 and 100 pixels across, lines at 2 and 97 cover 0
    // to 4 and 95 to 99.
    painter.drawRect(rect().adjusted(kFrameWidth / 2, kFrameWidth / 2, -kFrameWidth / 2 - 1, -kFrameWidth / 2 - 1));
}
