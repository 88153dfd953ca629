#pragma once
// An upload's body as the network reads it: one file, opened once, read from
// disk in large blocks and handed out in the small pieces the network asks
// for. Its size is taken once, so no read asks the file system again.
#include <QByteArray>
#include <QIODevice>
#include <QString>

class UploadFileBody : public QIODevice {
    Q_OBJECT
public:
    explicit UploadFileBody(QString path, QObject* parent = nullptr);
    ~UploadFileBody() override;

    // Opens for reading only; the size is the file's at this moment.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool atEnd() const override { return pos() >= m_size; }
    qint64 bytesAvailable() const override { return std::max<qint64>(0, m_size - pos()) + QIODevice::bytesAvailable(); }

    static constexpr qint64 kBlock = 4 * 1024 * 1024;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_block;
    qint64 m_blockStart = 0;
};
