// The runtime's global namespace table (the proxy installs its own copy);
// it is the service's table, so every context of the process speaks it.
#include "soapH.h"
#include "DORVOLoyaltyPCPoints_USCORESoapBinding.nsmap"
