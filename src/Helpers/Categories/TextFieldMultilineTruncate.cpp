/*
 * Breaks a long label text into two lines and shortens the second with dots until it fits. The
 * label functions measure with the label's own font and width, insert a newline through
 * wrappedCaptionText, then pass that caption to the tail or middle variant, which splits it again
 * at the newline. The text functions know no label and get their widths from the WidthOf they are
 * given.
 */
#include "Helpers/Categories/TextFieldMultilineTruncate.h"

#include "Platform/StringFormat.h"

#include <QFontMetricsF>

namespace TextFieldMultilineTruncate {

WidthOf widthInFont(const QFont& font)
{
    // The metrics are held inside the function object, so it stays usable after the font is gone.
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

namespace {

    void wrap(QLabel* field, bool tail)
    {
        if (!field)
            return;
        const WidthOf widthOf = widthInFont(field->font());
        const qreal width = field->width();
        const std::optional<QString> caption = wrappedCaptionText(field->text(), width, widthOf);
        if (!caption)
            return;
        field->setText(tail ? tailTruncatedCaption(*caption, width, widthOf)
                            : middleTruncatedCaption(*caption, width, widthOf));
    }

}  // namespace

void wrappedToTailMultiline(QLabel* field) { wrap(field, true); }
void wrappedToMiddleMultiline(QLabel* field) { wrap(field, false); }

std::optional<QString> wrappedCaptionText(const QString& text, qreal fieldWidth, const WidthOf& widthOf)
{
    // With a field 100 wide, a text of 200 is left alone and one of 201 is split.
    if (2 * fieldWidth >= widthOf(text))
        return std::nullopt;
    const qsizetype length = getMaximumLengthOfFirstLine(text, fieldWidth, widthOf);
    return StringFormat::fill(QStringLiteral("%@\n%@"), text.left(length), text.mid(length));
}

qsizetype getMaximumLengthOfFirstLine(const QString& text, qreal fieldWidth, const WidthOf& widthOf)
{
    const qsizetype n = text.size();
    if (n == 0)
        return 0;  // the search below never ends on an empty text
    qsizetype low = 0;
    qsizetype high = n;
    qsizetype p = n / 2;
    // Binary search between low, a length known to fit (or 0), and high, one taken as too long.
    // With characters 10 wide, a field of 35 and n = 8, p goes 4 (too wide), 2, 3 and returns 3.
    // The width must be strictly below the field's, and words may be cut.
    for (;;) {
        if (fieldWidth > widthOf(text.left(p))) {
            if (p == high - 1)
                return p;
            low = p;
            p = p + (high - p) / 2;
        } else {
            high = p;
            const qsizetype d = p - low;
            // Reached only when even the empty prefix is not narrower than the field, that is at a
            // width of zero or less.
            if (d == 0)
                return 0;
            // Half of a distance of 1 is 0, which would test the same p forever, so that case
            // steps down by one.
            p = d == 1 ? p - 1 : p - d / 2;
        }
    }
}

namespace {

    struct Lines {
        QString first;
        QString second;
    };

    std::optional<Lines> splitCaption(const QString& caption)
    {
        // Only the first newline splits; later ones stay in the second line.
        const qsizetype end = caption.indexOf(QLatin1Char('\n'));
        if (end < 0)
            return std::nullopt;
        return Lines{caption.left(end), caption.mid(end + 1)};
    }

}  // namespace

QString tailTruncatedCaption(const QString& caption, qreal fieldWidth, const WidthOf& widthOf)
{
    const std::optional<Lines> lines = splitCaption(caption);
    if (!lines)
        return caption;
    const QString& s = lines->second;
    if (widthOf(s) <= fieldWidth || s.size() == 1)
        return caption;
    // Drops one more character each round, so the longest fitting piece wins and at least one
    // character stays. If even that is too wide, the caption is returned unshortened.
    for (qsizetype k = 1; k < s.size(); ++k) {
        const QString candidate = StringFormat::fill(QStringLiteral("%@..."), s.left(s.size() - k));
        if (fieldWidth >= widthOf(candidate))
            return StringFormat::fill(QStringLiteral("%@\n%@"), lines->first, candidate);
    }
    return caption;
}

QString middleTruncatedCaption(const QString& caption, qreal fieldWidth, const WidthOf& widthOf)
{
    const std::optional<Lines> lines = splitCaption(caption);
    if (!lines)
        return caption;
    const QString& s = lines->second;
    if (widthOf(s) <= fieldWidth || s.size() <= 2)
        return caption;
    // Removal grows outwards from the middle index: "abcdefg" has m = 3, so k = 1 gives "ab...efg"
    // and k = 3 gives "...g".
    const qsizetype m = (s.size() - 1) / 2;
    for (qsizetype k = 1; k <= m; ++k) {
        const QString candidate = StringFormat::fill(QStringLiteral("%@...%@"), s.left(m - k), s.mid(m + k));
        if (fieldWidth >= widthOf(candidate))
            return StringFormat::fill(QStringLiteral("%@\n%@"), lines->first, candidate);
    }
    return caption;
}

}  // namespace TextFieldMultilineTruncate
