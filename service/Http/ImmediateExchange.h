#pragma once
// An exchange whose answer is known from the head alone (downloads, refusals):
// the peer sends it without reading any body.
#include "service/Http/HttpRoute.h"

class ImmediateExchange : public HttpExchange {
public:
    explicit ImmediateExchange(HttpResponse response);
    std::optional<HttpResponse> refusal() const override { return m_response; }
    HttpResponse finish() override { return m_response; }

private:
    HttpResponse m_response;
};
