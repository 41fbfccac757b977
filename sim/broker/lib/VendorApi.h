#pragma once

// Selects the vendor header generation this build of the library implements.
// The build passes VK_BROKER_VENDOR (the vendor's folder and namespace under
// client/localctp/api) and VK_BROKER_VENDOR_SPI (its Spi class name); the
// records of every call are deduced from the vendor's own declarations.

#define VK_BROKER_STRINGIFY2(x) #x
#define VK_BROKER_STRINGIFY(x) VK_BROKER_STRINGIFY2(x)
#include VK_BROKER_STRINGIFY(localctp/api/VK_BROKER_VENDOR/ThostFtdcTraderApi.h)

namespace vendor = VK_BROKER_VENDOR;
using VendorApi = vendor::CThostFtdcTraderApi;
using VendorSpi = vendor::VK_BROKER_VENDOR_SPI;
using VendorRspInfo = vendor::CThostFtdcRspInfoField;
