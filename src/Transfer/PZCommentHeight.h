#pragma once
// The comment field of the save-to-binder window grows from one line to two
// and no further; longer text scrolls.
#include <QFont>
#include <QString>

class PZCommentHeight {
public:
    static constexpr int kOneLine = 17;
    static constexpr int kTwoLines = 32;
    // The field's height for `text` wrapped at `width` in `font`.
    static int heightForText(const QString& text, const QFont& font, int width);
};
