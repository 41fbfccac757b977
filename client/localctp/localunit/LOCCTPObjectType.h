#pragma once

// The kind of broker adapter an account needs, from its broker's server
// category ("VKT"/"VKTSIM" 1, "QS" 2, "RH" 3, "JYS" 4, "CYD" 5, "WH" 6,
// "VKTOUT" 7).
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
