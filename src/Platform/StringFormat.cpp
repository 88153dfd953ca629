/*
 * Expands printf-like placeholders from a list of QVariants in a single left-to-right scan. Each
 * placeholder is parsed into position, flags, width, precision and conversion, turned into text by
 * its conversion, then padded to its width. Text outside placeholders, and placeholders it cannot
 * read, are copied through unchanged.
 */
#include "Platform/StringFormat.h"

#include <QUrl>

#include <cstdio>

namespace {

QString variantText(const QVariant& v)
{
    // Reached for an argument that is present but holds an invalid QVariant; an index outside the
    // list gives empty text instead.
    if (!v.isValid())
        return QStringLiteral("(null)");
    if (v.metaType().id() == QMetaType::QUrl)
        return v.toUrl().toString();
    // QVariant's own text for a bool would be "true" or "false".
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

}  // namespace

QString StringFormat::format(const QString& fmt, const QVariantList& args)
{
    QString out;
    out.reserve(fmt.size() + 16 * args.size());
    int next = 0;
    const int n = fmt.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (fmt.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int j = i + 1;
        // Positional form "%1$@".
        int position = -1;
        // Looks ahead without moving j: in "%12d" no '$' follows the digits, so they are read
        // again below as the width.
        int k = j;
        while (k < n && fmt.at(k).isDigit())
            ++k;
        if (k > j && k < n && fmt.at(k) == u'$') {
            position = fmt.mid(j, k - j).toInt() - 1;
            j = k + 1;
        }
        // Flags, width and precision.
        QString flags;
        while (j < n && QStringLiteral("-+ 0#").contains(fmt.at(j)))
            flags += fmt.at(j++);
        int width = 0;
        while (j < n && fmt.at(j).isDigit())
            width = width * 10 + fmt.at(j++).digitValue();
        int precision = -1;
        if (j < n && fmt.at(j) == u'.') {
            ++j;
            precision = 0;
            while (j < n && fmt.at(j).isDigit())
                precision = precision * 10 + fmt.at(j++).digitValue();
        }
        // Length modifiers carry no meaning for QVariant arguments.
        while (j < n && QStringLiteral("hlqLzjt").contains(fmt.at(j)))
            ++j;
        // The format ended inside a placeholder, so its text from the '%' on is kept as written.
        if (j >= n) {
            out += fmt.mid(i);
            break;
        }
        const QChar conv = fmt.at(j);
        if (!QStringLiteral("@dDiuUxXoOfFeEgGsScCp").contains(conv)) {
            out += fmt.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // Only placeholders without a position advance next: in "%2$@ %@" the second one still
        // takes the first argument.
        const int index = position >= 0 ? position : next++;
        const QVariant arg = index >= 0 && index < args.size() ? args.at(index) : QVariant();
        QString text;
        if (index < 0 || index >= args.size()) {
            text.clear();
        } else {
            switch (conv.toLatin1()) {
            case 'd':
            case 'D':
            case 'i':
                text = QString::number(arg.toLongLong());
                break;
            case 'u':
            case 'U':
                text = QString::number(arg.toULongLong());
                break;
            case 'x':
                text = QString::number(arg.toULongLong(), 16);
                break;
            case 'X':
                text = QString::number(arg.toULongLong(), 16).toUpper();
                break;
            case 'o':
            case 'O':
                text = QString::number(arg.toULongLong(), 8);
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G': {
                // Same rounding as the C library, so texts match what printf gives.
                char spec[16];
                // The width stays out of this spec, since padding is done below for all
                // conversions; "%8.1f" gives "%.1f" here. Without a precision it is 6, as in C.
                std::snprintf(spec, sizeof spec, "%%.%d%c", precision < 0 ? 6 : precision, conv.toLatin1());
                char buffer[512];
                std::snprintf(buffer, sizeof buffer, spec, arg.toDouble());
                text = QString::fromLatin1(buffer);
                break;
            }
            case 'c':
            case 'C':
                text = arg.metaType().id() == QMetaType::QString ? arg.toString().left(1)
                                                                 : QString(QChar(arg.toInt()));
                break;
            default:
                text = variantText(arg);
                // Precision shortens only %s and %S: "%.3s" turns "abcdef" into "abc", while %@
                // keeps its full text.
                if (precision >= 0 && (conv == u's' || conv == u'S'))
                    text.truncate(precision);
                break;
            }
        }
        if (text.size() < width) {
            const bool left = flags.contains(u'-');
            // Zeros go in only on the left and never for %@ or %s. They follow a minus sign:
            // "%05d" with -42 pads "42" to "0042" and gives "-0042".
            const QChar pad = (flags.contains(u'0') && !left && conv != u'@' && conv != u's') ? u'0' : u' ';
            if (left)
                text = text.leftJustified(width, pad);
            else if (pad == u'0' && text.startsWith(u'-'))
                text = u'-' + text.mid(1).rightJustified(width - 1, pad);
            else
                text = text.rightJustified(width, pad);
        }
        out += text;
        // Leaves i on the conversion character; the loop's ++i then steps past it.
        i = j;
    }
    return out;
}
