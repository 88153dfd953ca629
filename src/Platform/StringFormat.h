#pragma once
// Fills a format the way the string table writes them ("%@", "%d", "%s", "%1$@", "%ld",
// "%.1f", "%%") in one pass, so that an argument holding "%2" or "%@" is never
// read as a placeholder. Missing arguments leave the placeholder empty.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace StringFormat {

QString format(const QString& format, const QVariantList& arguments);

namespace detail {
    inline QVariant toVariant(const QString& v) { return v; }
    inline QVariant toVariant(const char* v) { return QString::fromUtf8(v); }
    inline QVariant toVariant(const std::string& v) { return QString::fromStdString(v); }
    template <typename T>
    QVariant toVariant(const T& v) { return QVariant::fromValue(v); }
}  // namespace detail

template <typename... Args>
QString fill(const QString& fmt, const Args&... args)
{
    return format(fmt, QVariantList{detail::toVariant(args)...});
}

}  // namespace StringFormat
