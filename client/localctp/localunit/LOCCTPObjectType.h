#pragma once

// Broker adapter kind of an account, chosen by its broker's server category.
enum LOCCTPObjectType : int {
    LOCCTPObjectType_None = 0,
    LOCCTPObjectType_Kiv = 1,
    LOCCTPObjectType_QuanShang = 2,
    LOCCTPObjectType_RongHang = 3,
    LOCCTPObjectType_JieYiSi = 4,
    LOCCTPObjectType_CYD = 5,
    LOCCTPObjectType_WenHua = 6,
    LOCCTPObjectType_KivOuter = 7,
};

constexpr int LOCCTPObjectTypeCount = 7;
