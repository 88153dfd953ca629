/*
 * Reads XML property lists into QVariant values by recursive descent over a stream reader.
 * readValue() turns dict into a map, array into a list and the other elements into scalars. It
 * leaves the reader on the value's end tag, which the enclosing loop relies on to find the next
 * sibling. One bad value fails the whole document.
 */
#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QXmlStreamReader>

namespace {

constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
constexpr int kMaxDepth = 64;

// Reads one value whose start element the reader stands on.
bool readValue(QXmlStreamReader& xml, QVariant& out, int depth)
{
    // Bounds the recursion, and so the stack: the root has depth 0, so depth 64 is read and 65
    // refused.
    if (depth > kMaxDepth)
        return false;
    const QStringView name = xml.name();
    if (name == u"dict") {
        QVariantMap map;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"key")
                return false;
            const QString key = xml.readElementText();
            // A key must be followed by its value; a dict that ends after a key fails here.
            if (xml.hasError() || !xml.readNextStartElement())
                return false;
            QVariant value;
            if (!readValue(xml, value, depth + 1))
                return false;
            // A repeated key keeps its last value.
            map.insert(key, value);
        }
        out = map;
        // The loop ends both at the closing tag and on malformed XML; only the error state tells
        // them apart.
        return !xml.hasError();
    }
    if (name == u"array") {
        QVariantList list;
        while (xml.readNextStartElement()) {
            QVariant value;
            if (!readValue(xml, value, depth + 1))
                return false;
            list.append(value);
        }
        out = list;
        return !xml.hasError();
    }
    if (name == u"true" || name == u"false") {
        out = name == u"true";
        // Moves to the end tag, as readElementText() does for the other scalars.
        xml.skipCurrentElement();
        return !xml.hasError();
    }
    const QString text = xml.readElementText();
    if (xml.hasError())
        return false;
    bool ok = true;
    if (name == u"string")
        out = text;
    else if (name == u"integer")
        out = text.trimmed().toLongLong(&ok);
    else if (name == u"real")
        out = text.trimmed().toDouble(&ok);
    else if (name == u"date")
        out = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    else if (name == u"data")
        out = QByteArray::fromBase64(text.toLatin1());
    else
        return false;
    // Text such as "12x" in an integer clears this flag.
    return ok;
}

}  // namespace

QVariant PropertyList::valueFromXml(const QByteArray& bytes, bool* ok)
{
    QXmlStreamReader xml(bytes);
    QVariant value;
    bool good = xml.readNextStartElement() && xml.name() == u"plist" && xml.readNextStartElement()
        && readValue(xml, value, 0);
    if (ok)
        *ok = good;
    return good ? value : QVariant();
}

QVariantMap PropertyList::dictionaryWithContentsOfFile(const QString& path)
{
    QFile file(path);
    // A file of exactly 4 MiB is still read. Every failure gives an empty map, which callers
    // cannot tell from an empty dictionary.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return QVariantMap();
    bool ok = false;
    const QVariant value = valueFromXml(file.readAll(), &ok);
    return ok && value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}
