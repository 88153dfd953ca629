#pragma once
// Two-line wrapping of a label's text with the second line shortened. Widths
// are those of the text laid out on one line in the label's font.
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

namespace TextFieldMultilineTruncate {

using WidthOf = std::function<qreal(const QString&)>;
WidthOf widthInFont(const QFont& font);

// On the label: its text becomes at most two lines, the second cut at its
// end (tail) or in its middle with "...".
void wrappedToTailMultiline(QLabel* field);
void wrappedToMiddleMultiline(QLabel* field);

// The text split into two lines; none when it fits in two lines.
std::optional<QString> wrappedCaptionText(const QString& text, qreal fieldWidth, const WidthOf& widthOf);
// Length L of the longest first line (the range 0..L).
qsizetype getMaximumLengthOfFirstLine(const QString& text, qreal fieldWidth, const WidthOf& widthOf);
QString tailTruncatedCaption(const QString& caption, qreal fieldWidth, const WidthOf& widthOf);
QString middleTruncatedCaption(const QString& caption, qreal fieldWidth, const WidthOf& widthOf);

}  // namespace TextFieldMultilineTruncate
