/*
 * Stores the ready response that refusal() and finish() both copy out.
 */
#include "service/Http/ImmediateExchange.h"

ImmediateExchange::ImmediateExchange(HttpResponse response)
    : m_response(std::move(response))
{
}
