#include <type_traits>

#include "SimTraderApi.h"

// The library's factory, looked up by name with dlsym (everything but the two
// exports here is hidden). A null flow path counts as the current directory;
// the path is used as a prefix of the flow file names, as the vendor's does.
extern "C" __attribute__((visibility("default"))) VendorApi* CreateFtdcTraderApi(const char* pszFlowPath)
{
    return new SimTraderApi(pszFlowPath != nullptr ? pszFlowPath : "");
}

static_assert(std::is_same_v<decltype(&CreateFtdcTraderApi), vendor::CreateFtdcTraderApiFunc>,
              "the export has the type the loaders expect");

// The query spacing the API object's front stated, for the client's query
// schedule (an export a vendor's library may lack: the client then keeps its
// own); -1 while the front stated none or for no object.
extern "C" __attribute__((visibility("default"))) int FrontQueryIntervalMs(VendorApi* api)
{
    return api != nullptr ? static_cast<SimTraderApi*>(api)->frontQueryIntervalMs() : -1;
}
