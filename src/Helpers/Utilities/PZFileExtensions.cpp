/*
 * Sorts file extensions into kinds by two routes: most tests compare against a fixed list through
 * hasExtensionIn, while the image and office tests ask fileMimeTypeForExtension for a MIME type.
 * That lookup goes through one replaceable function shared by the whole process, so swapping it
 * changes the image, previewable and office answers but not the list-only ones. The kinds overlap:
 * "rtf" is both text and RTF, and "html" both text and HTML, so the order in which a caller asks
 * matters.
 */
#include "Helpers/Utilities/PZFileExtensions.h"

#include "SDK/SdkFunctions.h"

#include <initializer_list>

namespace {

bool hasExtensionIn(const QString& extension, std::initializer_list<const char*> list)
{
    // The whole string is compared, so "PDF" matches "pdf" but ".pdf" does not.
    if (extension.isEmpty())
        return false;
    for (const char* candidate : list) {
        if (extension.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString defaultMimeLookup(const QString& extension)
{
    return getFileMimeType(extension);
}

std::function<QString(const QString&)>& mimeLookup()
{
    // Built on first use and empty until a lookup is set; access takes no lock, so replace it only
    // while no other thread is asking for types.
    static std::function<QString(const QString&)> lookup;
    return lookup;
}

}  // namespace

bool isPDFExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"pdf"});
}

bool isImageExtension(const QString& extension)
{
    return !extension.isEmpty() && fileMimeTypeForExtension(extension).startsWith(QLatin1String("image/"));
}

bool isPreviewableExtension(const QString& extension)
{
    return isImageExtension(extension) || isPDFExtension(extension);
}

bool isVideoExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"mp4", "m4v", "mov"});
}

bool isOtherVideoExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"wmv", "mpg", "mkv", "rm", "rmvb"});
}

bool isAudioExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"mp3", "m4a"});
}

bool isTextExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"txt", "rtf", "log", "doc", "docx", "h", "c", "cpp", "m", "htm", "html", "shtml", "css", "js"});
}

bool isRTFExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"rtf"});
}

bool isHTMLExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"html", "htm", "dtd"});
}

bool isFlashExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"swf", "flv"});
}

bool isEmailExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"eml"});
}

bool isOfficeExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    const QString mime = fileMimeTypeForExtension(extension);
    if (mime.isEmpty())
        return false;
    // Substrings are enough here, so "application/vnd.ms-excel" passes on "excel".
    if (mime.contains(QLatin1String("powerpoint")) || mime.contains(QLatin1String("msword"))
        || mime.contains(QLatin1String("excel")))
        return true;
    // A generic binary type says nothing about the content, so only then does the extension itself
    // decide, for spreadsheets and presentations.
    return mime.contains(QLatin1String("octet-stream")) && hasExtensionIn(extension, {"csv", "xls", "xlsx", "ppt", "pptx"});
}

QString fileMimeTypeForExtension(const QString& extension)
{
    if (extension.isEmpty())
        return QString();
    const auto& lookup = mimeLookup();
    return lookup ? lookup(extension) : defaultMimeLookup(extension);
}

void setFileMimeTypeLookup(std::function<QString(const QString&)> lookup)
{
    mimeLookup() = std::move(lookup);
}
