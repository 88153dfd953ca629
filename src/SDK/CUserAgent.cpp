/*
 * Builds a device object whose OS type comes from the caller.
 */
#include "SDK/CUserAgent.h"

CUserAgent::CUserAgent(qint32 osType)
    : SdkObject(Kind::UserAgent)
    , m_osType(osType)
{
}
