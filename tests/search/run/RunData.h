#pragma once
// The data set of the run tests: two keywords ("tapas", "vinos") times two provinces (Madrid,
// Sevilla), six results each, three per page, with places repeated across searches.

#include "RunSupport.h"

namespace phv::runtest {

inline nlohmann::json twoByTwoData()
{
    using nlohmann::json;
    json places = json::array();
    for (int n = 1; n <= 10; ++n) {
        const std::string id = "a" + std::to_string(n);
        places.push_back(
            place(id, "Taberna Madrid " + std::to_string(n), "Madrid", "Madrid", "Comunidad de Madrid", n % 3));
    }
    for (int n = 1; n <= 9; ++n) {
        const std::string id = "b" + std::to_string(n);
        places.push_back(place(id, "Bodega Sevilla " + std::to_string(n), "Sevilla", "Sevilla", "Andalucía", n % 3));
    }
    json searches = json::array({
        {{"keyword", "tapas"}, {"near", "madrid"}, {"results", {"a1", "a2", "a3", "a4", "a5", "a6"}}},
        {{"keyword", "tapas"}, {"near", "sevilla"}, {"results", {"b1", "b2", "b3", "b4", "a1", "b5"}}},
        {{"keyword", "vinos"}, {"near", "madrid"}, {"results", {"a2", "a7", "a8", "a3", "a9", "a10"}}},
        {{"keyword", "vinos"}, {"near", "sevilla"}, {"results", {"b5", "b6", "b1", "b7", "b8", "b9"}}},
    });
    return json{{"switches", {{"pageSize", 3}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", searches}};
}

// Ids of the data set in harvest order, each once.
inline QStringList twoByTwoOrder()
{
    return {"a1", "a2", "a3", "a4", "a5",  "a6", "b1", "b2", "b3", "b4",
            "b5", "a7", "a8", "a9", "a10", "b6", "b7", "b8", "b9"};
}

} // namespace phv::runtest
