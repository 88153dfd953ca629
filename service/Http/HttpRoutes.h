#pragma once
// The HTTP routes the modules registered, in order; the server asks them in turn.
#include "service/Http/HttpRoute.h"

#include <memory>
#include <vector>

class HttpRoutes {
public:
    void add(std::unique_ptr<HttpRoute> route) { m_routes.push_back(std::move(route)); }
    // The first route that takes the request, or null.
    HttpRoute* routeFor(const HttpRequestHead& head) const
    {
        for (const auto& route : m_routes)
            if (route->matches(head))
                return route.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<HttpRoute>> m_routes;
};
