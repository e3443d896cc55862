#pragma once
// The wholesale platform's module list of a market: POST {"plazaId"} answers the modules the market's
// seed record names under "modules" (ids of the "wholesale_modules" seed), in that order. An unknown
// market gives "data" null, a request without a market id {"result": "2101"}.

namespace sandbox {

class Server;

void installWholesaleRoutes(Server& server);

}  // namespace sandbox
