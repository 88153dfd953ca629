#include "service/Stores/Account.h"

QJsonObject Account::profileJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("email"), email);
    o.insert(QLatin1String("first_name"), firstName);
    o.insert(QLatin1String("last_name"), lastName);
    o.insert(QLatin1String("name"), name());
    // A path below the service; the SDK fetches it into its cache and only then
    // shows a local file as the picture.
    o.insert(QLatin1String("picture_url"), picture.isEmpty() ? QString() : QStringLiteral("/pictures/") + picture);
    return o;
}
