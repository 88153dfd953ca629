/*
 * Defines the responder's destructor out of line, apart from its abstract interface.
 */
#include "SDK/QoAgentResponder.h"

QoAgentResponder::~QoAgentResponder() = default;
