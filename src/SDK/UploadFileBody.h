#pragma once
// An upload's body as the network reads it: one file, opened once, read from
// disk in large blocks and handed out in the small pieces the network asks
// for. Its size is taken once. The file may be the user's own (no copy is
// made): a write into it while it is read would send a body that never was a
// whole file, so once it is seen the body stops short and says so.
//
// A write is seen by the file's size and times. Those move in the steps of the
// file system's clock, so a write in the same step as the one before open()
// leaves them as they were: a file written that recently has what was read
// checked against its content before the last block goes out.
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

signals:
    // The file was written, cut or grown since open(): the rest is never
    // handed out. Emitted once, from inside a read: connect it queued.
    void changed();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool sameAsOpened() const;
    // Only for a file whose times cannot tell a write since open().
    void noteRead(qint64 at, const char* data, qint64 size);
    bool contentIsWhatWasRead();

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_block;
    qint64 m_blockStart = 0;
    // What the file was at open(): a change moves its change time or size.
    qint64 m_changedSec = 0;
    qint64 m_changedNsec = 0;
    qint64 m_modifiedSec = 0;
    qint64 m_modifiedNsec = 0;
    bool m_changed = false;
    // The file was written within a clock step of open(): what was read is
    // hashed in order, block by block, and compared with a re-read at the end.
    bool m_recent = false;
    size_t m_seed = 0;
    size_t m_readHash = 0;
    qint64 m_readTo = 0;
    bool m_readOutOfOrder = false;
};
