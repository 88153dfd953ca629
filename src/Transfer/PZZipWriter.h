#pragma once
// Writes a zip archive front to back through one large buffer: each entry's
// local header, its deflated bytes, then the central directory. The CRC and
// sizes go into the header when the entry ends (patched in the buffer while
// it is still there), so no data descriptor is needed. Entries are made on
// Unix (the mode goes along) with UTF-8 names; 64-bit sizes and offsets
// where they pass the 32-bit fields.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class PZZipWriter {
public:
    explicit PZZipWriter(const QString& path);
    ~PZZipWriter();
    PZZipWriter(const PZZipWriter&) = delete;
    PZZipWriter& operator=(const PZZipWriter&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // `modified`: seconds since the epoch. `large`: the entry may pass 4 GiB,
    // so its header holds 64-bit sizes.
    bool beginEntry(const QByteArray& name, qint64 modified, quint32 unixMode, bool large);
    // An entry for a folder (its name ends in "/"), so that an empty one comes back.
    bool addFolder(const QByteArray& name, qint64 modified);
    // A symbolic link as Unix archivers store it: its mode says link, its
    // stored data is the target.
    bool addLink(const QByteArray& name, qint64 modified, const QByteArray& target);
    // Raw deflated bytes of the open entry.
    bool write(QByteArrayView deflated);
    // `size`: the bytes before deflating, `crc` their CRC-32.
    bool endEntry(quint32 crc, quint64 size);
    // Writes the central directory and closes the file; false if any write failed.
    bool finish();

private:
    struct Central {
        QByteArray name;
        quint64 offset = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint32 crc = 0;
        quint32 mode = 0;
        quint16 time = 0;
        quint16 date = 0;
        bool large = false;
        bool folder = false;
        bool stored = false;  // not deflated: folders and links
    };

    void append(QByteArrayView bytes);
    void patch(quint64 at, QByteArrayView bytes);
    bool flush();
    void writeLocal(const Central& entry);
    void writeCentral(const Central& entry);

    int m_fd = -1;
    bool m_ok = true;
    QByteArray m_buffer;
    // Bytes already handed to the file; the buffer holds what follows.
    quint64 m_flushed = 0;
    std::vector<Central> m_entries;
    bool m_inEntry = false;
    quint64 m_dataStart = 0;
};
