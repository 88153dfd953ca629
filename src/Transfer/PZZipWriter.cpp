/*
 * Builds the archive on one running position, m_flushed plus the buffer's size, from which every
 * recorded offset is taken. An entry goes through beginEntry, its write calls and endEntry;
 * folders and links are complete in one call and are refused while an entry is open. Each leaves a
 * record, and finish turns these records into the central directory. The first failed write or
 * misplaced call clears m_ok for good, after which nothing more is written and finish returns
 * false.
 */
#include "Transfer/PZZipWriter.h"

#include <zlib.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qsizetype kBufferSize = 1024 * 1024;
// In a 32-bit size or offset field this value means that the real number is in a 64-bit one, so a
// value equal to it already counts as too large.
constexpr quint64 kMax32 = 0xffffffffULL;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kLocator64Signature = 0x07064b50;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint16 kVersionPlain = 20;
constexpr quint16 kVersionZip64 = 45;
constexpr quint16 kMadeOnUnix = 3 << 8;
constexpr quint16 kUtf8Names = 1 << 11;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// The MS-DOS folder bit, beside the Unix mode in the upper half.
constexpr quint32 kDosFolder = 0x10;
// Where the fields the end of an entry fills in sit in its local header.
constexpr quint64 kCrcAt = 14;
// The fields follow each other: the CRC at 14 takes 4 bytes, then come the compressed size at 18,
// the full size at 22 and two 16-bit lengths, which puts the name at 30.
constexpr quint64 kSizesAt = 18;
constexpr quint64 kNameAt = 30;

// Little-endian fields, appended in order.
class Fields {
public:
    Fields& u16(quint64 v) { return put(v, 2); }
    Fields& u32(quint64 v) { return put(v, 4); }
    Fields& u64(quint64 v) { return put(v, 8); }
    Fields& bytes(QByteArrayView v)
    {
        m_bytes.append(v);
        return *this;
    }
    const QByteArray& data() const { return m_bytes; }

private:
    // Low byte first, so 0x04034b50 becomes 50 4b 03 04. Bytes above `width` are dropped silently;
    // callers must clamp or replace larger values first.
    Fields& put(quint64 v, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xff));
        return *this;
    }
    QByteArray m_bytes;
};

// MS-DOS time and date in local time, as unzip sets them back; before 1980
// (the format's first year) it becomes 1980-01-01.
void dosTimeOf(qint64 modified, quint16* time, quint16* date)
{
    const time_t seconds = time_t(modified);
    struct tm local {};
    // tm_year counts from 1900, so 80 is 1980. The year is capped at 207 because its 7 bits hold
    // at most 127 years after 1980. Seconds are kept in steps of two: 45 is stored as 22 and reads
    // back as 44.
    if (!::localtime_r(&seconds, &local) || local.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1;
        return;
    }
    *time = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = quint16(((std::min(local.tm_year, 207) - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}
}  // namespace

PZZipWriter::PZZipWriter(const QString& path)
{
    // An existing file is emptied. When opening fails, m_fd stays negative and the entry methods
    // and finish refuse to work.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_buffer.reserve(kBufferSize);
}

PZZipWriter::~PZZipWriter()
{
    // finish sets m_fd to -1 once it has closed the file, so this closes the file of an archive
    // that was not completed; bytes still in the buffer are dropped.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PZZipWriter::beginEntry(const QByteArray& name, qint64 modified, quint32 unixMode, bool large)
{
    // The name's length has to fit a 16-bit field. A refused call also spoils the archive, since
    // it clears m_ok.
    if (!isOpen() || m_inEntry || name.isEmpty() || name.size() > 0xffff)
        return m_ok = false;
    Central entry;
    entry.name = name;
    entry.offset = m_flushed + quint64(m_buffer.size());
    entry.mode = unixMode;
    entry.large = large;
    dosTimeOf(modified, &entry.time, &entry.date);
    writeLocal(entry);
    m_entries.push_back(std::move(entry));
    m_inEntry = true;
    // Taken after the header is appended, so that endEntry can get the compressed size as a plain
    // difference of positions.
    m_dataStart = m_flushed + quint64(m_buffer.size());
    return m_ok;
}

bool PZZipWriter::addFolder(const QByteArray& name, qint64 modified)
{
    if (!isOpen() || m_inEntry || !name.endsWith('/') || name.size() > 0xffff)
        return m_ok = false;
    Central entry;
    entry.name = name;
    entry.offset = m_flushed + quint64(m_buffer.size());
    // Octal Unix mode: the folder type with rwxr-xr-x.
    entry.mode = 040755;
    entry.folder = true;
    entry.stored = true;
    dosTimeOf(modified, &entry.time, &entry.date);
    writeLocal(entry);
    m_entries.push_back(std::move(entry));
    return m_ok;
}

bool PZZipWriter::addLink(const QByteArray& name, qint64 modified, const QByteArray& target)
{
    if (!isOpen() || m_inEntry || name.isEmpty() || name.endsWith('/') || name.size() > 0xffff || target.isEmpty())
        return m_ok = false;
    Central entry;
    entry.name = name;
    entry.offset = m_flushed + quint64(m_buffer.size());
    // Octal Unix mode: the symbolic link type with all permission bits.
    entry.mode = 0120777;
    entry.stored = true;
    // The whole content is known here, so CRC and sizes are set before the header is written and
    // no endEntry or patch is needed.
    entry.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(target.constData()), size_t(target.size())));
    entry.size = quint64(target.size());
    entry.compressed = entry.size;
    dosTimeOf(modified, &entry.time, &entry.date);
    writeLocal(entry);
    append(target);
    m_entries.push_back(std::move(entry));
    return m_ok;
}

// For an entry from beginEntry the CRC and sizes are still zero here and endEntry patches them, so
// this layout must stay in step with kCrcAt, kSizesAt and kNameAt.
void PZZipWriter::writeLocal(const Central& entry)
{
    Fields header;
    header.u32(kLocalSignature)
        .u16(entry.large ? kVersionZip64 : kVersionPlain)
        .u16(kUtf8Names)
        .u16(entry.stored ? kStored : kDeflated)
        .u16(entry.time)
        .u16(entry.date)
        .u32(entry.crc)
        .u32(entry.large ? kMax32 : quint32(entry.compressed))
        .u32(entry.large ? kMax32 : quint32(entry.size))
        .u16(quint64(entry.name.size()))
        .u16(entry.large ? 20 : 0)
        .bytes(entry.name);
    // Reserves the 64-bit sizes: 2 bytes of id, 2 of length and 16 of data make the 20 announced
    // above.
    if (entry.large)
        header.u16(kZip64ExtraId).u16(16).u64(0).u64(0);
    append(header.data());
}

bool PZZipWriter::write(QByteArrayView deflated)
{
    if (!m_inEntry)
        return m_ok = false;
    append(deflated);
    return m_ok;
}

bool PZZipWriter::endEntry(quint32 crc, quint64 size)
{
    if (!m_inEntry)
        return m_ok = false;
    m_inEntry = false;
    Central& entry = m_entries.back();
    entry.crc = crc;
    entry.size = size;
    entry.compressed = m_flushed + quint64(m_buffer.size()) - m_dataStart;
    patch(entry.offset + kCrcAt, Fields().u32(crc).data());
    // The extra field starts right after the name, and 4 skips its id and length. It holds the
    // full size before the compressed one, while the 32-bit fields have them the other way round.
    // An entry not begun as large has no room reserved, so passing the limit fails the archive.
    if (entry.large)
        patch(entry.offset + kNameAt + quint64(entry.name.size()) + 4, Fields().u64(size).u64(entry.compressed).data());
    else if (size >= kMax32 || entry.compressed >= kMax32)
        m_ok = false;
    else
        patch(entry.offset + kSizesAt, Fields().u32(entry.compressed).u32(size).data());
    return m_ok;
}

void PZZipWriter::writeCentral(const Central& entry)
{
    // A large entry keeps 64-bit sizes here even if it turned out small, as in its local header.
    // The extra field holds just the values whose 32-bit field is all ones, in the order size,
    // compressed size, offset: with only the offset too big it has 8 bytes of data, 12 with id and
    // length.
    const bool bigSizes = entry.large || entry.size >= kMax32 || entry.compressed >= kMax32;
    const bool bigOffset = entry.offset >= kMax32;
    Fields extra;
    if (bigSizes)
        extra.u64(entry.size).u64(entry.compressed);
    if (bigOffset)
        extra.u64(entry.offset);
    const quint16 version = bigSizes || bigOffset ? kVersionZip64 : kVersionPlain;
    Fields header;
    header.u32(kCentralSignature)
        .u16(kMadeOnUnix | version)
        .u16(version)
        .u16(kUtf8Names)
        .u16(entry.stored ? kStored : kDeflated)
        .u16(entry.time)
        .u16(entry.date)
        .u32(entry.crc)
        .u32(bigSizes ? kMax32 : entry.compressed)
        .u32(bigSizes ? kMax32 : entry.size)
        .u16(quint64(entry.name.size()))
        .u16(extra.data().isEmpty() ? 0 : quint64(extra.data().size()) + 4)
        .u16(0)
        .u16(0)
        .u16(0)
        .u32((quint64(entry.mode) << 16) | (entry.folder ? kDosFolder : 0))
        .u32(bigOffset ? kMax32 : entry.offset)
        .bytes(entry.name);
    if (!extra.data().isEmpty())
        header.u16(kZip64ExtraId).u16(quint64(extra.data().size())).bytes(extra.data());
    append(header.data());
}

bool PZZipWriter::finish()
{
    if (!isOpen() || m_inEntry)
        m_ok = false;
    if (!m_ok)
        return false;
    const quint64 start = m_flushed + quint64(m_buffer.size());
    for (const Central& entry : m_entries)
        writeCentral(entry);
    const quint64 end = m_flushed + quint64(m_buffer.size());
    const quint64 count = m_entries.size();
    const quint64 size = end - start;
    // The 64-bit end record is needed as soon as one value reaches its field's limit. Its length
    // of 44 leaves out the first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8.
    if (count >= 0xffff || start >= kMax32 || size >= kMax32) {
        Fields tail;
        tail.u32(kEnd64Signature)
            .u64(44)
            .u16(kMadeOnUnix | kVersionZip64)
            .u16(kVersionZip64)
            .u32(0)
            .u32(0)
            .u64(count)
            .u64(count)
            .u64(size)
            .u64(start);
        // `end` was taken before this tail is appended, so it is where the 64-bit end record
        // starts, which the locator has to name.
        tail.u32(kLocator64Signature).u32(0).u64(end).u32(1);
        append(tail.data());
    }
    Fields last;
    last.u32(kEndSignature)
        .u16(0)
        .u16(0)
        .u16(std::min<quint64>(count, 0xffff))
        .u16(std::min<quint64>(count, 0xffff))
        .u32(std::min(size, kMax32))
        .u32(std::min(start, kMax32))
        .u16(0);
    append(last.data());
    flush();
    // close can report a write error that came late, so its result counts. m_fd is reset either
    // way, or the destructor would close the descriptor a second time.
    if (::close(m_fd) != 0)
        m_ok = false;
    m_fd = -1;
    return m_ok;
}

void PZZipWriter::append(QByteArrayView bytes)
{
    if (!m_ok)
        return;
    // Flushing first keeps each piece whole, which patch relies on: with 1,000,000 bytes buffered,
    // another 100,000 would pass 1,048,576, so the buffer is written out before they are added.
    if (m_buffer.size() + bytes.size() > kBufferSize && !flush())
        return;
    if (bytes.size() >= kBufferSize) {
        // Large enough to go straight to the file.
        m_buffer = QByteArray::fromRawData(bytes.data(), bytes.size());
        flush();
        // Lets go of the caller's bytes, which fromRawData only refers to and which need not
        // outlive this call.
        m_buffer = QByteArray();
        m_buffer.reserve(kBufferSize);
        return;
    }
    m_buffer.append(bytes);
}

// Overwrites bytes that were appended earlier and never extends the archive. With 1000 bytes
// flushed, position 1014 is byte 14 of the buffer; a position below 1000 is written in the file.
void PZZipWriter::patch(quint64 at, QByteArrayView bytes)
{
    if (!m_ok)
        return;
    if (at >= m_flushed) {
        // A header is appended whole, so it is either all in the buffer or all written.
        std::memcpy(m_buffer.data() + (at - m_flushed), bytes.data(), size_t(bytes.size()));
        return;
    }
    const char* from = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(m_fd, from, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_ok = false;
            return;
        }
        from += n;
        at += quint64(n);
        left -= n;
    }
}

bool PZZipWriter::flush()
{
    const char* from = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (m_ok && left > 0) {
        // The position is given explicitly, so writes made by patch do not disturb it. A short
        // write moves m_flushed on by what was taken and the loop goes on with the rest.
        const ssize_t n = ::pwrite(m_fd, from, size_t(left), off_t(m_flushed));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_ok = false;
            break;
        }
        from += n;
        m_flushed += quint64(n);
        left -= n;
    }
    m_buffer.resize(0);
    return m_ok;
}
