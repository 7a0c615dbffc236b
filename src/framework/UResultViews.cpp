#include "framework/UResultViews.h"

namespace UResultViews {

TRoutes& Routes()
{
    static TRoutes routes;
    return routes;
}

} // namespace UResultViews
