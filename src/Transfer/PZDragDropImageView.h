#pragma once
// The drop area of the drop-files window: takes drops of local files only,
// framed in grey while a drag of files is over it, and shows the first file's icon.
#include <QLabel>
#include <QMimeData>
#include <QStringList>

class PZDragDropImageView : public QLabel {
    Q_OBJECT
public:
    explicit PZDragDropImageView(QWidget* parent = nullptr);

    QStringList files() const { return m_files; }
    void setFiles(const QStringList& files) { m_files = files; }
    bool isHighlighted() const { return m_highlight; }

    // The local file paths of a drag; empty when any item is not a local file.
    static QStringList localFiles(const QMimeData* data);

    static constexpr int kFrameWidth = 5;

signals:
    void filesDropped(const QStringList& files);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlight = false;
    QStringList m_files;
};
