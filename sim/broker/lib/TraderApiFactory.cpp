#include <type_traits>

#include "SimTraderApi.h"

// The library's only exported symbol (everything else is hidden), looked up
// by name with dlsym. A null flow path counts as the current directory; the
// path is used as a prefix of the flow file names, as the vendor's does.
extern "C" __attribute__((visibility("default"))) VendorApi* CreateFtdcTraderApi(const char* pszFlowPath)
{
    return new SimTraderApi(pszFlowPath != nullptr ? pszFlowPath : "");
}

static_assert(std::is_same_v<decltype(&CreateFtdcTraderApi), vendor::CreateFtdcTraderApiFunc>,
              "the export has the type the loaders expect");
