#include "Platform/Bundle.h"

#include "RaveloConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <optional>

namespace {

struct InfoOverride {
    QString value;
    bool present = true;
};

QMutex& infoMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, InfoOverride>& infoOverrides()
{
    static QHash<QString, InfoOverride> overrides;
    return overrides;
}

const QJsonObject& productResource()
{
    static const QJsonObject settings = [] {
        QFile file(QStringLiteral(":/product.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return settings;
}

}  // namespace

QString Bundle::imageResourcePath(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString path = QStringLiteral(":/images/") + name;
    if (QFileInfo(name).suffix().isEmpty())
        path += QStringLiteral(".png");
    return QFile::exists(path) ? path : QString();
}

namespace {
// Read in the file's own format: probing for it would load every image plug-in.
QImage readImage(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
}  // namespace

namespace {
// The pictures are built in and never change: each is decoded once. Views
// made by the screenful (result rows, timeline cells) ask for the same few.
QImage cachedResourceImage(const QString& name)
{
    static QMutex mutex;
    static QHash<QString, QImage> decoded;
    QMutexLocker lock(&mutex);
    const auto known = decoded.constFind(name);
    if (known != decoded.cend())
        return *known;
    const QString path = Bundle::imageResourcePath(name);
    QImage image = path.isEmpty() ? QImage() : readImage(path);
    // Kept in the form a pixmap holds its pixels in, so that a pixmap made of
    // it shares them instead of keeping a converted copy beside the cache's.
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    decoded.insert(name, image);
    return image;
}
}  // namespace

QImage Bundle::image(const QString& name)
{
    return cachedResourceImage(name);
}

QPixmap Bundle::pixmap(const QString& name)
{
    const QImage image = cachedResourceImage(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QString Bundle::soundResourcePath(const QString& name, const QString& type)
{
    const QString path = QStringLiteral(":/sounds/%1.%2").arg(name, type);
    return QFile::exists(path) ? path : QString();
}

QString Bundle::infoValue(const QString& key)
{
    {
        QMutexLocker lock(&infoMutex());
        const auto it = infoOverrides().constFind(key);
        if (it != infoOverrides().constEnd())
            return it->present ? it->value : QString();
    }
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QStringLiteral(RAVELO_SHORT_VERSION);
    if (key == QLatin1String("CFBundleVersion"))
        return QStringLiteral(RAVELO_BUILD_NUMBER);
    if (key == QLatin1String("CFBundleName"))
        return QStringLiteral("Ravelo");
    return {};
}

void Bundle::setInfoValueForTesting(const QString& key, const QString& value, bool present)
{
    QMutexLocker lock(&infoMutex());
    infoOverrides().insert(key, {value, present});
}

void Bundle::resetInfoValuesForTesting()
{
    QMutexLocker lock(&infoMutex());
    infoOverrides().clear();
}

QString Bundle::environmentNameForSetting(const QString& key)
{
    QString name = QStringLiteral("RAVELO_");
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        // A capital after a small letter starts a word: serviceBaseURL -> SERVICE_BASE_URL.
        if (c.isUpper() && i > 0 && key.at(i - 1).isLower())
            name += u'_';
        name += c.toUpper();
    }
    return name;
}

QString Bundle::productSetting(const QString& key)
{
    const QByteArray env = qgetenv(environmentNameForSetting(key).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    return productResource().value(key).toString();
}

QString Bundle::serviceBaseURL()
{
    // The SDK reads RAVELO_SERVICE_URL too, so both sides always agree.
    QString url = QString::fromUtf8(qgetenv("RAVELO_SERVICE_URL"));
    if (url.isEmpty())
        url = productSetting(QStringLiteral("serviceBaseURL"));
    if (url.isEmpty())
        url = QStringLiteral(RAVELO_SERVICE_BASE_URL);
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QString Bundle::executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}
