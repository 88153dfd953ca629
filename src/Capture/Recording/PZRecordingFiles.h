#pragma once
// Names for a recording's files and the version tests of the system library.
#include <QDateTime>
#include <QString>

namespace PZRecordingFiles {

// "<Documents>/recording yyyy-MM-dd HH.mm.ss.mov" for `now`.
QString recordingFilePath(const QDateTime& now = QDateTime::currentDateTime());
// The first free path for `name` in `folder`: the name itself, else "base (n).ext".
QString uniquePathInFolder(const QString& folder, const QString& name);
QString temporaryRecordingImagePath();
QString temporaryRecordingThumbnailPath();
QString temporaryRecordingMultipartPath();
QString temporaryRecordingPngPath();

// The version number of the system library these tests measure.
double foundationVersionNumber();
bool isFoundation833OrLater(double version = foundationVersionNumber());
bool isFoundation900OrLater(double version = foundationVersionNumber());

}  // namespace PZRecordingFiles
