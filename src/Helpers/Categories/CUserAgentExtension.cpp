/*
 * Sorts a device by its numeric system code; both tests are false for a null agent or an unlisted
 * code.
 */
#include "Helpers/Categories/CUserAgentExtension.h"

namespace CUserAgentExtension {

bool isWindows(const CUserAgentPtr& agent)
{
    if (!agent)
        return false;
    const qint32 type = agent->getOSType();
    return type == 0 || type == 10 || type == 20 || type == 30;
}

bool isMac(const CUserAgentPtr& agent) { return agent && agent->getOSType() == 100; }

}  // namespace CUserAgentExtension
