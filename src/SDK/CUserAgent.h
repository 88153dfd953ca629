/*
 * Carries the OS type of one device, set in the constructor and without a setter.
 */
#pragma once
// One of the user's devices.
#include "SDK/SdkObject.h"

class CUserAgent;
using CUserAgentPtr = std::shared_ptr<CUserAgent>;

class CUserAgent : public SdkObject {
public:
    explicit CUserAgent(qint32 osType);

    qint32 getOSType() const { return m_osType; }

private:
    qint32 m_osType = 0;
};

Q_DECLARE_METATYPE(CUserAgentPtr)
