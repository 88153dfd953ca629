/*
 * Folds text by decomposing it, dropping the marks and case-folding the rest, so that two folded
 * texts can be searched one in the other.
 */
#include "service/Modules/TextMatch.h"

QString TextMatch::fold(const QString& text)
{
    // Splits "é" into "e" and a separate accent, which the loop can then drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

bool TextMatch::contains(const QString& text, const QString& key)
{
    return fold(text).contains(fold(key));
}
