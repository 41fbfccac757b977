#pragma once

#include "localctp/api/jieyisi/ThostFtdcTraderApi.h"

class LOCJieYiSiSpiObject;

// Vendor values of the adapter for the JYS (杰宜斯) trader API; kind 4, server category "JYS". Records of the
// 31-character instrument generation, whose login record holds 15
// characters of the client IP address.
struct LOCJieYiSiTraits
{
    using Api = jieyisi::CThostFtdcTraderApi;
    using SpiBase = jieyisi::CThostFtdcTraderSpiJYS;
    using Spi = LOCJieYiSiSpiObject;
    using Factory = jieyisi::CreateFtdcTraderApiFunc;
    static constexpr jieyisi::THOST_TE_RESUME_TYPE resumeType = jieyisi::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "jieyisi";
    static constexpr const char *flowFolder = "JYSDIR";
    using RspInfoField = jieyisi::CThostFtdcRspInfoFieldJYS;
    using RspAuthenticateField = jieyisi::CThostFtdcRspAuthenticateFieldJYS;
    using RspUserLoginField = jieyisi::CThostFtdcRspUserLoginFieldJYS;
    using InvestorField = jieyisi::CThostFtdcInvestorFieldJYS;
    using SettlementInfoField = jieyisi::CThostFtdcSettlementInfoFieldJYS;
    using SettlementInfoConfirmField = jieyisi::CThostFtdcSettlementInfoConfirmFieldJYS;
    using BrokerTradingParamsField = jieyisi::CThostFtdcBrokerTradingParamsFieldJYS;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = false;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = false;
    static constexpr int quietMs = 1200;
    static constexpr int pollMs = 400;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
    static constexpr const char *libraryLoadFailed = "杰宜斯CTP的dll加载失败";
    static constexpr const char *factoryMissing = "杰宜斯CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "杰宜斯的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "杰宜斯的用户信息文件夹创建失败";
    static constexpr const char *frontConnected = "杰宜斯服务器网络连接成功";
    static constexpr const char *frontDisconnected = "杰宜斯服务器网络断开:%1";
    static constexpr const char *authenticated = "杰宜斯服务器认证成功";
    static constexpr const char *authenticatedInWrongState = "杰宜斯服务器认证成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *authenticateFailed = "杰宜斯服务器认证失败";
    static constexpr const char *loggedIn = "杰宜斯服务器登录成功";
    static constexpr const char *loggedInWrongState = "杰宜斯服务器登录成功，然而当前状态不正确:%1.账号:%2";
    static constexpr const char *loginFailed = "杰宜斯服务器登录失败";
};
