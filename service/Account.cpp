/*
 * Turns an account into its profile's JSON object, copying stored fields and taking the full name
 * from name().
 */
#include "service/Account.h"

QJsonObject Account::profileJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("email"), email);
    o.insert(QLatin1String("first_name"), firstName);
    o.insert(QLatin1String("last_name"), lastName);
    o.insert(QLatin1String("name"), name());
    o.insert(QLatin1String("picture"), picture);
    return o;
}
