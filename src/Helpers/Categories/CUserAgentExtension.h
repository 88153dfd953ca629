#pragma once
// The operating system of one of the user's devices.
#include "SDK/CUserAgent.h"

namespace CUserAgentExtension {

bool isWindows(const CUserAgentPtr& agent);
bool isMac(const CUserAgentPtr& agent);

}  // namespace CUserAgentExtension
