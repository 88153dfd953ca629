#pragma once
// What a desktop notification can show of a push message's texts: no NUL
// (the bus would cut the text there), each argument and the whole text cut
// between whole letters with an ellipsis.
#include <QString>

namespace PZPushTextFit {

constexpr qsizetype kMaxArgumentLength = 120;
constexpr qsizetype kMaxTextLength = 400;

// NUL and other C0 controls but tab and line feed become U+FFFD; then at most
// `limit` characters, the last one an ellipsis when cut.
QString fit(const QString& text, qsizetype limit);
inline QString fitArgument(const QString& text) { return fit(text, kMaxArgumentLength); }
inline QString fitText(const QString& text) { return fit(text, kMaxTextLength); }

}  // namespace PZPushTextFit
