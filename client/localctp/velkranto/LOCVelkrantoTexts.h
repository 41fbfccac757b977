#pragma once

// The log texts and pacing both adapters of the maker's APIs (overseas and domestic)
// share; their traits take them over.
struct LOCVelkrantoTexts
{
    static constexpr const char *libraryLoadFailed = "VelkrantoCTP的dll加载失败";
    static constexpr const char *factoryMissing = "VelkrantoCTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "Velkranto的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "Velkranto的用户信息文件夹创建失败";
    static constexpr const char *frontConnected = "Velkranto服务器网络连接成功";
    static constexpr const char *frontDisconnected = "Velkranto服务器网络断开:%1";
    static constexpr const char *authenticated = "Velkranto服务器认证成功";
    static constexpr const char *authenticatedInWrongState = "Velkranto服务器认证成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *authenticateFailed = "Velkranto服务器认证失败";
    static constexpr const char *loggedIn = "Velkranto服务器登录成功";
    static constexpr const char *loggedInWrongState = "Velkranto服务器登录成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *loginFailed = "Velkranto服务器登录失败";
    static constexpr const char *flowFolder = "KIVDIR";
    static constexpr bool loginRefusalCarriesErrorId = true;
    static constexpr int quietMs = 500;
    static constexpr int pollMs = 166;
    static constexpr int orderInsertInterval = 50;
    static constexpr int queryInterval = 100;
};
