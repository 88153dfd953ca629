/*
 * Compares a grab with a reference image on disk and turns the outcome into a test result. The
 * macro calls compareWithReference, which loads the reference and hands both images to
 * compareImages. A missing reference is handled before any comparison, and only a comparison that
 * fails saves the grab. The message built along the way becomes the text of the test failure or
 * warning.
 */
#pragma once
// Screenshot comparison for widget tests: an offscreen grab against a
// committed reference image, with a small per-pixel tolerance.
//
//   RAVELO_COMPARE_WITH_REFERENCE(widget.grab().toImage(), RAVELO_TEST_DATA_DIR "/button.png");
//
// A missing reference fails, unless RAVELO_UPDATE_REFERENCES=1 is set: then
// it is written and the check passes with a warning. A mismatch leaves the
// grab beside the temp folder's "<name>.actual.png" for a look.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace ImageCompare {

// WroteReference counts as passed but stays apart from Match, so the macro can warn that nothing
// was compared.
struct Result {
    enum Kind { Match,
                Mismatch,
                MissingReference,
                WroteReference } kind
        = Match;
    QString message;
    bool passed() const { return kind == Match || kind == WroteReference; }
};

// Pixels may differ by `tolerance` in each channel (0..255); at most
// `maxDifferingPixels` may exceed it.
inline Result compareImages(const QImage& actualImage, const QImage& referenceImage, int tolerance = 8,
                            qsizetype maxDifferingPixels = 0)
{
    // Both images get the same 32-bit layout, so the scan lines can be read as QRgb whatever
    // format the grab or the PNG had.
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    const QImage reference = referenceImage.convertToFormat(QImage::Format_ARGB32);
    // The loops below index both images with the size of the first, so unequal sizes have to end
    // here.
    if (actual.size() != reference.size()) {
        return {Result::Mismatch, QStringLiteral("size %1x%2, reference %3x%4").arg(QString::number(actual.width()), QString::number(actual.height()), QString::number(reference.width()), QString::number(reference.height()))};
    }
    qsizetype differing = 0;
    int worst = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // A pixel's difference is that of its worst channel, not the sum: off by 5 in red and
            // 7 in blue gives 7, within the default tolerance of 8.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(r[x])), std::abs(qGreen(a[x]) - qGreen(r[x])),
                                    std::abs(qBlue(a[x]) - qBlue(r[x])), std::abs(qAlpha(a[x]) - qAlpha(r[x]))});
            worst = std::max(worst, d);
            // The limit itself still passes: with tolerance 8, a difference of 8 is not counted
            // and 9 is.
            if (d > tolerance)
                ++differing;
        }
    }
    if (differing > maxDifferingPixels) {
        return {Result::Mismatch, QStringLiteral("%1 pixels differ by more than %2 (worst %3)").arg(QString::number(differing), QString::number(tolerance), QString::number(worst))};
    }
    return {Result::Match, QString()};
}

inline Result compareWithReference(const QImage& actual, const QString& referencePath, int tolerance = 8,
                                   qsizetype maxDifferingPixels = 0)
{
    const QImage reference(referencePath);
    if (reference.isNull()) {
        // Only the exact value "1" permits writing, and only when the reference could not be
        // loaded; one that loads is never overwritten.
        if (qgetenv("RAVELO_UPDATE_REFERENCES") == "1") {
            QDir().mkpath(QFileInfo(referencePath).absolutePath());
            if (actual.save(referencePath, "PNG"))
                return {Result::WroteReference, QStringLiteral("wrote reference ") + referencePath};
            return {Result::MissingReference, QStringLiteral("could not write ") + referencePath};
        }
        return {Result::MissingReference,
                QStringLiteral("no reference %1 (run with RAVELO_UPDATE_REFERENCES=1 to write it)").arg(referencePath)};
    }
    Result result = compareImages(actual, reference, tolerance, maxDifferingPixels);
    if (!result.passed()) {
        // The name comes from the reference's alone: button.png gives button.actual.png.
        // References of the same name in different folders therefore share one file, and the later
        // mismatch replaces the earlier.
        const QString actualPath = QDir::temp().filePath(QFileInfo(referencePath).completeBaseName() + QStringLiteral(".actual.png"));
        actual.save(actualPath, "PNG");
        result.message += QStringLiteral("; grab saved as ") + actualPath;
    }
    return result;
}

}  // namespace ImageCompare

// The do/while makes the macro one statement, usable after an unbraced if. QVERIFY2 returns from
// the enclosing function on failure, so this belongs in a function returning void, and a helper's
// caller keeps running.
#define RAVELO_COMPARE_WITH_REFERENCE(actual, referencePath)                                                       \
    do {                                                                                                           \
        const ImageCompare::Result ravelo_result_ = ImageCompare::compareWithReference((actual), (referencePath)); \
        if (ravelo_result_.kind == ImageCompare::Result::WroteReference)                                           \
            qWarning("%s", qPrintable(ravelo_result_.message));                                                    \
        QVERIFY2(ravelo_result_.passed(), qPrintable(ravelo_result_.message));                                     \
    } while (false)
