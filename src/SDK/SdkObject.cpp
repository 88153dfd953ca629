#include "SDK/SdkObject.h"

SdkObject::SdkObject(Kind kind)
    : m_kind(kind)
{
}

SdkObject::~SdkObject() = default;

QVariant SdkObject::attachedValue(const QString& key) const
{
    return m_attached.value(key);
}

void SdkObject::setAttachedValue(const QString& key, const QVariant& value)
{
    // An invalid value removes the key, like clearing an associated object.
    if (!value.isValid())
        m_attached.remove(key);
    else
        m_attached.insert(key, value);
}
