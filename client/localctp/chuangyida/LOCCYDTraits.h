#pragma once

#include "localctp/api/chuangyida/ThostFtdcTraderApi.h"

class LOCCYDSpiObject;

// Vendor values of the adapter for the CYD (创易达) trader API; kind 5, server category "CYD". Records of the
// 81-character instrument generation.
struct LOCCYDTraits
{
    using Api = chuangyida::CThostFtdcTraderApi;
    using SpiBase = chuangyida::CThostFtdcTraderSpiCYD;
    using Spi = LOCCYDSpiObject;
    using Factory = chuangyida::CreateFtdcTraderApiFunc;
    static constexpr chuangyida::THOST_TE_RESUME_TYPE resumeType = chuangyida::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "chuangyida";
    static constexpr const char *flowFolder = "CYDDIR";
    using RspInfoField = chuangyida::CThostFtdcRspInfoFieldCYD;
    using RspAuthenticateField = chuangyida::CThostFtdcRspAuthenticateFieldCYD;
    using RspUserLoginField = chuangyida::CThostFtdcRspUserLoginFieldCYD;
    using InvestorField = chuangyida::CThostFtdcInvestorFieldCYD;
    using SettlementInfoField = chuangyida::CThostFtdcSettlementInfoFieldCYD;
    using SettlementInfoConfirmField = chuangyida::CThostFtdcSettlementInfoConfirmFieldCYD;
    using BrokerTradingParamsField = chuangyida::CThostFtdcBrokerTradingParamsFieldCYD;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = false;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = true;
    static constexpr int quietMs = 500;
    static constexpr int pollMs = 166;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 300;
    static constexpr const char *libraryLoadFailed = "创易达CTP的dll加载失败";
    static constexpr const char *factoryMissing = "创易达CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "创易达的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "创易达的用户信息文件夹创建失败";
    static constexpr const char *frontConnected = "创易达服务器网络连接成功";
    static constexpr const char *frontDisconnected = "创易达服务器网络断开:%1";
    static constexpr const char *authenticated = "创易达服务器认证成功";
    static constexpr const char *authenticatedInWrongState = "创易达服务器认证成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *authenticateFailed = "创易达服务器认证失败";
    static constexpr const char *loggedIn = "创易达服务器登录成功";
    static constexpr const char *loggedInWrongState = "创易达服务器登录成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *loginFailed = "创易达服务器登录失败";
};
