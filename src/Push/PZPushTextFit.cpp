/*
 * Makes a text showable by replacing control characters one for one, then shortening it at a
 * grapheme boundary.
 */
#include "Push/PZPushTextFit.h"

#include <QTextBoundaryFinder>

namespace PZPushTextFit {

QString fit(const QString& text, qsizetype limit)
{
    QString clean = text;
    for (QChar& c : clean) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
            c = QChar(0xFFFD);
    }
    if (clean.size() <= limit || limit < 1)
        return clean;
    // The last letter boundary that leaves room for the ellipsis.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, clean);
    // One place is kept for the ellipsis: at limit 120 the cut is at 119 or earlier.
    letters.setPosition(limit - 1);
    qsizetype cut = letters.isAtBoundary() ? letters.position() : letters.toPreviousBoundary();
    if (cut < 0)
        cut = 0;
    return clean.left(cut) + QChar(0x2026);
}

}  // namespace PZPushTextFit
